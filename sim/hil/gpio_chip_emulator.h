// The Raspberry Pi's header GPIO chip as its character device answers (version 2 of the
// interface): the chip's information, line requests, and setting and reading a request's
// lines. What the robot back-end calls, and the kernel's answers to what it must refuse
// (an unknown line, a line already claimed, setting an input).
//
// Setting lines is lock-free and allocates nothing, so the program's signal handlers may do it
// (they set the motor lines low); each change of a line's physical level goes to the listener.
#pragma once

#include <linux/gpio.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "sim/hil/line_record.h"

namespace sim::hil {

// Told of every claim, change of level and release. Called from any thread, signal
// handlers included: implementations must be async-signal-safe.
class LineListener {
 public:
  virtual ~LineListener() = default;
  virtual void lineChanged(const LineRow& row) = 0;
};

class EmulatedGpioChip {
 public:
  // A Pi 4's chip: BCM2711, GPIO 0 to 57, the header's on 2 to 27.
  static constexpr int kLines = 58;
  static constexpr const char* kLabel = "pinctrl-bcm2711";
  static constexpr const char* kName = "gpiochip0";
  static constexpr int kMaxRequests = 64;

  // `now` gives the time of a change (async-signal-safe); `listener` may be null.
  using Now = int64_t (*)();
  EmulatedGpioChip(Now now, LineListener* listener) : now_(now), listener_(listener) {
    for (auto& owner : owner_) owner.store(-1);
  }
  EmulatedGpioChip(const EmulatedGpioChip&) = delete;
  EmulatedGpioChip& operator=(const EmulatedGpioChip&) = delete;

  // Each call returns 0 or a negative errno, as the ioctl's result.
  int chipInfo(gpiochip_info& info) const;
  int lineInfo(gpio_v2_line_info& info) const;
  // Claims the request's lines with their first levels. `fd` is the descriptor the caller made
  // for the request; it goes back in `request.fd`. Returns the request's slot, 0 or more.
  int requestLines(gpio_v2_line_request& request, int fd);
  int setValues(int slot, const gpio_v2_line_values& values);
  int getValues(int slot, gpio_v2_line_values& values) const;
  // The request's lines are free again; an output keeps its level, as the kernel leaves it.
  void release(int slot);

  // A line's physical level, 0 or 1.
  int level(int line) const { return levels_[line].load(); }
  bool claimed(int line) const { return owner_[line].load() >= 0; }

 private:
  struct Request {
    std::atomic<int> state{0};  // kFree, kBuilding or kLive
    int count = 0;
    std::array<int, GPIO_V2_LINES_MAX> lines{};
    uint64_t outputs = 0;     // bit i: line i is an output
    uint64_t active_low = 0;  // bit i: line i's value is the inverse of its level
  };
  static constexpr int kFree = 0, kBuilding = 1, kLive = 2;

  // Sets a line's physical level and tells the listener when it changed.
  void drive(int line, int level, LineEvent event);
  void tell(LineEvent event, int line, int level);

  Now now_;
  LineListener* listener_;
  std::array<std::atomic<int>, kLines> levels_{};
  std::array<std::atomic<int>, kLines> owner_;  // the request's slot, -1 when free
  std::array<Request, kMaxRequests> requests_;
};

}  // namespace sim::hil
