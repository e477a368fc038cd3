/*
 * Forwards physics calls to next_ and tells an optional listener about them.
 */
#include "sim/run/physics_tap.h"

namespace sim {

void PhysicsTap::setMotorDuty(Wheel wheel, int forward_duty, int backward_duty) {
  next_.setMotorDuty(wheel, forward_duty, backward_duty);
  int& net = commanded_[static_cast<int>(wheel)];
  // Only a change in net duty is reported: going from 100/0 to 150/50 stays at 100.
  if (net == forward_duty - backward_duty) return;
  net = forward_duty - backward_duty;
  if (listener_ != nullptr) listener_->motorsCommanded(clock_->now(), commanded_[0], commanded_[1]);
}

void PhysicsTap::advanceTo(int64_t t_ns) {
  if (listener_ == nullptr) {
    next_.advanceTo(t_ns);
    return;
  }
  // Taken before the step, so the listener can compare old and new.
  const Pose before = world_.pose();
  next_.advanceTo(t_ns);
  listener_->stepped(t_ns, before);
}

double PhysicsTap::rangeMm(RangeSensor sensor) const {
  if (listener_ != nullptr) listener_->rangeSampled(clock_->now(), sensor);
  return next_.rangeMm(sensor);
}

}  // namespace sim
