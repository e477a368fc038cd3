// The software-PWM outputs on the GPIO pins (wiringPi numbers), and the H-bridges behind the
// motor pins: 1 and 2 drive motor A (left wheel) forward and backward, 4 and 3 motor B
// (right wheel). A duty is value / range.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "sim/core/physics.h"

namespace sim {

struct PwmWrite {
  int64_t t_ns;
  int pin;
  int value;
};

class PwmPins {
 public:
  static constexpr int kPinLimit = 64;
  static constexpr int kMotorAForward = 1;
  static constexpr int kMotorABackward = 2;
  static constexpr int kMotorBForward = 4;
  static constexpr int kMotorBBackward = 3;

  // `motors` null: the pins drive nothing (a robot whose motors hang on an IO board).
  explicit PwmPins(Physics* motors) : motors_(motors) {}

  void setUp() { set_up_ = true; }
  bool isSetUp() const { return set_up_; }

  // 0, or -1 for a pin out of range or already running, a range of 0 or less, or GPIO not
  // set up. The initial value is taken unclamped, as the library does.
  int create(int pin, int initial, int range, int64_t t_ns);
  // Clamps to 0..range; ignored for a pin without an output. True when the value changed.
  bool write(int pin, int value, int64_t t_ns);

  bool exists(int pin) const { return outputs_.count(pin) != 0; }
  int value(int pin) const;
  // The duty in percent the H-bridge sees, 0..100.
  int dutyPercent(int pin) const;

  // Every write while recording, for tests and the trace.
  void setRecording(bool on) { recording_ = on; }
  const std::vector<PwmWrite>& writes() const { return writes_; }

 private:
  struct Output {
    int value;
    int range;
  };
  void feedMotors();

  Physics* motors_;
  bool set_up_ = false;
  bool recording_ = false;
  std::map<int, Output> outputs_;
  std::vector<PwmWrite> writes_;
};

}  // namespace sim
