// The Raspberry Pi's header GPIOs on the kernel's GPIO character device, through version 2
// of its interface (Linux 5.10 on), with no library between: the same code builds on every
// Raspberry Pi OS generation, whichever libgpiod it ships, and setting a line is one ioctl,
// which a signal handler may make.
#pragma once

#include <memory>
#include <string>

#include "platform/hw/soft_pwm.h"

namespace hw {

// The calls this back-end makes on the character device. On the robot they are the C
// library's own, so an emulated chip can stand behind them; tests hand in a fake kernel.
struct GpioDeviceCalls {
  int (*open)(const char* path, int flags);
  int (*ioctl)(int fd, unsigned long request, void* arg);
  int (*close)(int fd);
};

const GpioDeviceCalls& systemGpioCalls();

class GpioChip {
 public:
  // Opens the chip that carries the header's GPIOs (a Pi 0..4 "bcm" chip or a Pi 5 "rp1"
  // chip). Returns nullptr, with `error` filled, when there is none.
  static std::unique_ptr<GpioChip> openHeaderChip(std::string& error,
                                                  const GpioDeviceCalls& calls = systemGpioCalls());

  ~GpioChip();
  GpioChip(const GpioChip&) = delete;
  GpioChip& operator=(const GpioChip&) = delete;

  // Claims line `offset` (the BCM number) as an output driven low. The line is ours alone
  // until the returned object goes, which drives it low again first.
  std::unique_ptr<GpioLine> claimOutput(int offset, std::string& error);

 private:
  GpioChip(int fd, const GpioDeviceCalls& calls) : fd_(fd), calls_(&calls) {}
  int fd_;
  const GpioDeviceCalls* calls_;
};

}  // namespace hw
