// The robot's cabling between the electronics and the body: the motor leads from the
// H-bridges to the wheels' motors and the encoder signals back to the counters. Straight
// through, unless its back door crosses wires on purpose.
#pragma once

#include <array>
#include <cstdint>

#include "sim/core/physics.h"
#include "sim/devices/back_doors.h"

namespace sim {

class Harness : public Physics, public HarnessBackDoor {
 public:
  // `body` must outlive the harness.
  explicit Harness(Physics& body) : body_(body) {}

  // Physics, as the electronics see it through the cables.
  void setMotorDuty(Wheel wheel, int forward_duty, int backward_duty) override;
  void advanceTo(int64_t t_ns) override { body_.advanceTo(t_ns); }
  uint64_t pulseTotal(Wheel wheel) const override;
  int64_t pulsePosition(Wheel wheel) const override;
  double rangeMm(RangeSensor sensor) const override { return body_.rangeMm(sensor); }

  // HarnessBackDoor
  void setMotorsSwapped(bool on) override;
  void setMotorReversed(Wheel wheel, bool on) override;
  void setEncodersSwapped(bool on) override { encoders_swapped_ = on; }
  void setEncoderReversed(Wheel wheel, bool on) override { encoder_reversed_[index(wheel)] = on; }

 private:
  static int index(Wheel w) { return w == Wheel::Left ? 0 : 1; }
  static Wheel other(Wheel w) { return w == Wheel::Left ? Wheel::Right : Wheel::Left; }
  // Sends the duties last asked for through the cables as they are now.
  void rewire();

  Physics& body_;
  bool motors_swapped_ = false;
  std::array<bool, 2> motor_reversed_{};  // by the wheel the motor sits on
  bool encoders_swapped_ = false;
  std::array<bool, 2> encoder_reversed_{};
  std::array<std::array<int, 2>, 2> asked_{};  // forward, backward duty by H-bridge
};

}  // namespace sim
