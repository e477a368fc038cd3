// The robot's body: a differential drive on two motor-driven wheels with an encoder each,
// a rectangular footprint that walls stop, and four distance sensors at fixed mounts.
// The pose is that of the midpoint between the wheels, the point the robot spins about.
#pragma once

#include <array>
#include <cstdint>

#include "sim/core/geometry2d.h"
#include "sim/core/physics.h"
#include "sim/world/maze_geometry.h"
#include "sim/world/motor_model.h"
#include "sim/world/robot_params.h"

namespace sim {

struct Pose {
  double x_mm = 0.0;
  double y_mm = 0.0;
  double heading_rad = 0.0;  // counter-clockwise from east
};

struct BodyStep {
  bool blocked = false;    // the step would have run into a wall; nothing moved
  double centre_mm = 0.0;  // distance the axle midpoint covered
  double turn_rad = 0.0;   // heading change, signed
};

class RobotBody {
 public:
  RobotBody(const RobotParams& params, const MotorParams& left, const MotorParams& right,
            Pose start);

  void setDuty(Wheel wheel, int forward, int backward);
  int netDuty(Wheel wheel) const { return motor(wheel).netDuty(); }
  bool atRest() const { return motors_[0].atRest() && motors_[1].atRest(); }
  bool driven() const { return motors_[0].targetSpeed() != 0.0 || motors_[1].targetSpeed() != 0.0; }

  // Advances `dt`. `ground_scale` is the ground travel per rim travel of each wheel (1: no
  // slip). A step whose footprint would overlap a wall is refused and both wheels stall.
  BodyStep step(double dt, std::array<double, 2> ground_scale, const MazeGeometry& walls);

  Pose pose() const { return pose_; }
  // Moves the body without turning a wheel (the ideal robot settling on the grid).
  void place(Pose pose) { pose_ = pose; }
  // Both wheels stop where they are (the ideal robot's coast cut short to settle).
  void halt() {
    motors_[0].stall();
    motors_[1].stall();
  }
  TurnedBox footprintAt(Pose pose) const;

  uint64_t pulseTotal(Wheel wheel) const { return pulse_total_[index(wheel)]; }
  int64_t pulsePosition(Wheel wheel) const { return pulse_index_[index(wheel)]; }

  Vec2 sensorPosition(RangeSensor sensor) const;
  double sensorAngle(RangeSensor sensor) const;

 private:
  static size_t index(Wheel w) { return static_cast<size_t>(w); }
  const MotorModel& motor(Wheel w) const { return motors_[index(w)]; }

  RobotParams params_;
  std::array<MotorModel, 2> motors_;
  Pose pose_;
  std::array<double, 2> rim_mm_{0.0, 0.0};  // signed rim travel since the start
  std::array<int64_t, 2> pulse_index_{0, 0};
  std::array<uint64_t, 2> pulse_total_{0, 0};
};

}  // namespace sim
