/*
 * Keeps a value and range per running pin and passes the motor pins' duties to the physics
 * whenever a pin is created or its value changes.
 */
#include "sim/devices/pwm_pins.h"

#include <algorithm>

namespace sim {

int PwmPins::create(int pin, int initial, int range, int64_t t_ns) {
  if (!set_up_ || pin < 0 || pin >= kPinLimit || range <= 0 || exists(pin)) return -1;
  outputs_[pin] = Output{initial, range};
  if (recording_) writes_.push_back(PwmWrite{t_ns, pin, initial});
  feedMotors();
  return 0;
}

bool PwmPins::write(int pin, int value, int64_t t_ns) {
  auto it = outputs_.find(pin);
  if (it == outputs_.end()) return false;
  value = std::clamp(value, 0, it->second.range);
  // Recorded before the unchanged check, so repeated writes show up too, with their clamped value.
  if (recording_) writes_.push_back(PwmWrite{t_ns, pin, value});
  if (it->second.value == value) return false;
  it->second.value = value;
  feedMotors();
  return true;
}

int PwmPins::value(int pin) const {
  auto it = outputs_.find(pin);
  return it == outputs_.end() ? 0 : it->second.value;
}

int PwmPins::dutyPercent(int pin) const {
  auto it = outputs_.find(pin);
  if (it == outputs_.end()) return 0;
  // create stores the initial value unclamped, so it is limited here.
  int v = std::clamp(it->second.value, 0, it->second.range);
  // The division truncates: 2 of 3 gives 66. create refuses ranges below 1, so the divisor is
  // never 0.
  return v * 100 / it->second.range;
}

void PwmPins::feedMotors() {
  if (!motors_) return;
  motors_->setMotorDuty(Wheel::Left, dutyPercent(kMotorAForward), dutyPercent(kMotorABackward));
  motors_->setMotorDuty(Wheel::Right, dutyPercent(kMotorBForward), dutyPercent(kMotorBBackward));
}

}  // namespace sim
