// What the device models see of the world, with a listener told what the hardware does:
// each change of a motor command, each distance a sensor samples, each integration step. It
// forwards everything unchanged, so a run with a listener is the same run as one without.
#pragma once

#include <cstdint>

#include "sim/core/physics.h"
#include "sim/core/virtual_clock.h"
#include "sim/world/robot_world.h"

namespace sim {

class HardwareListener {
 public:
  virtual ~HardwareListener() = default;
  // The net commands (forward duty less backward duty, percent) after one of them changed.
  virtual void motorsCommanded(int64_t t_ns, int left, int right) = 0;
  // A sensor sampled the world: a ranging started, or the IO board read a sensor.
  virtual void rangeSampled(int64_t t_ns, RangeSensor sensor) = 0;
  // The world was integrated to `t_ns` through the tap; `before` is the body's pose before
  // the step.
  virtual void stepped(int64_t t_ns, const Pose& before) = 0;
};

class PhysicsTap : public Physics {
 public:
  // Forwards to `next` (the cables to the body); `world` is the body, whose pose a step
  // notice carries. Both must outlive the tap.
  PhysicsTap(Physics& next, const RobotWorld& world) : next_(next), world_(world) {}

  // The clock that dates commands and samples; the listener may be null.
  void attach(const VirtualClock& clock, HardwareListener* listener) {
    clock_ = &clock;
    listener_ = listener;
  }

  void setMotorDuty(Wheel wheel, int forward_duty, int backward_duty) override;
  void advanceTo(int64_t t_ns) override;
  uint64_t pulseTotal(Wheel wheel) const override { return next_.pulseTotal(wheel); }
  int64_t pulsePosition(Wheel wheel) const override { return next_.pulsePosition(wheel); }
  double rangeMm(RangeSensor sensor) const override;

 private:
  Physics& next_;
  const RobotWorld& world_;
  const VirtualClock* clock_ = nullptr;
  HardwareListener* listener_ = nullptr;
  int commanded_[2] = {0, 0};
};

}  // namespace sim
