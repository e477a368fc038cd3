/*
 * Motor duties and encoder readings cross simulated cables here: the wheel asked for is first
 * mapped to the part its wires reach, then duty leads or the position's sign are flipped if that
 * part is reversed. Changing the motor wiring replays the remembered duties, so it acts at once.
 */
#include "sim/devices/harness.h"

#include <utility>

namespace sim {

void Harness::setMotorDuty(Wheel wheel, int forward_duty, int backward_duty) {
  asked_[index(wheel)] = {forward_duty, backward_duty};
  const Wheel motor = motors_swapped_ ? other(wheel) : wheel;
  // Reversal follows the motor, not the bridge: when swapped with Right reversed, Left's {80, 0}
  // reaches Right as {0, 80}.
  if (motor_reversed_[index(motor)]) std::swap(forward_duty, backward_duty);
  body_.setMotorDuty(motor, forward_duty, backward_duty);
}

uint64_t Harness::pulseTotal(Wheel wheel) const {
  return body_.pulseTotal(encoders_swapped_ ? other(wheel) : wheel);
}

int64_t Harness::pulsePosition(Wheel wheel) const {
  const Wheel source = encoders_swapped_ ? other(wheel) : wheel;
  const int64_t position = body_.pulsePosition(source);
  return encoder_reversed_[index(source)] ? -position : position;
}

void Harness::setMotorsSwapped(bool on) {
  motors_swapped_ = on;
  rewire();
}

void Harness::setMotorReversed(Wheel wheel, bool on) {
  motor_reversed_[index(wheel)] = on;
  rewire();
}

void Harness::rewire() {
  // Both bridges afresh: after a swap a motor that was driven may have lost its bridge.
  const auto asked = asked_;
  for (Wheel w : {Wheel::Left, Wheel::Right}) body_.setMotorDuty(w, 0, 0);
  for (Wheel w : {Wheel::Left, Wheel::Right})
    setMotorDuty(w, asked[index(w)][0], asked[index(w)][1]);
}

}  // namespace sim
