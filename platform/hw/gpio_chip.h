// The Raspberry Pi's header GPIOs on the GPIO character device, through libgpiod (v1).
#pragma once

#include <memory>
#include <string>

#include "platform/hw/soft_pwm.h"

struct gpiod_chip;

namespace hw {

class GpioChip {
 public:
  // Opens the chip that carries the header's GPIOs (a Pi 0..4 "bcm" chip or a Pi 5 "rp1"
  // chip). Returns nullptr, with `error` filled, when there is none.
  static std::unique_ptr<GpioChip> openHeaderChip(std::string& error);

  ~GpioChip();
  GpioChip(const GpioChip&) = delete;
  GpioChip& operator=(const GpioChip&) = delete;

  // Claims line `offset` (the BCM number) as an output driven low.
  std::unique_ptr<GpioLine> claimOutput(int offset, std::string& error);

 private:
  explicit GpioChip(gpiod_chip* chip) : chip_(chip) {}
  gpiod_chip* chip_;
};

}  // namespace hw
