/*
 * Turns the rim travel of two motors into a pose and encoder counts, refusing a step that would
 * reach a wall. The motors are advanced as copies, and motors, pose and counts are written back
 * only once the new footprint is clear, so a refused step leaves pose and counts as they were.
 */
#include "sim/world/robot_body.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace sim {

RobotBody::RobotBody(const RobotParams& params, const MotorParams& left, const MotorParams& right,
                     Pose start)
    : params_(params), motors_{MotorModel(left), MotorModel(right)}, pose_(start) {}

void RobotBody::setDuty(Wheel wheel, int forward, int backward) {
  motors_[index(wheel)].setDuty(forward, backward);
}

TurnedBox RobotBody::footprintAt(Pose pose) const {
  const Footprint& f = params_.footprint;
  // The box is centred on the body, not the axle: 100 mm ahead and 70 mm behind put its centre 15
  // mm ahead, with a half length of 85 mm.
  const double centre_ahead = (f.front_mm - f.back_mm) / 2.0;
  const Vec2 centre = Vec2{pose.x_mm, pose.y_mm} + direction(pose.heading_rad) * centre_ahead;
  return {centre, (f.front_mm + f.back_mm) / 2.0, f.half_width_mm, pose.heading_rad};
}

BodyStep RobotBody::step(double dt, std::array<double, 2> ground_scale, const MazeGeometry& walls) {
  BodyStep result;
  std::array<MotorModel, 2> next = motors_;
  const double rim_left = next[0].step(dt);
  const double rim_right = next[1].step(dt);
  if (rim_left == 0.0 && rim_right == 0.0) {
    motors_ = next;
    return result;
  }
  const double ground_left = rim_left * ground_scale[0];
  const double ground_right = rim_right * ground_scale[1];
  // Positive is counter-clockwise: ground travel of -1 mm left and +1 mm right on a 90 mm base
  // turns 0.022 rad on the spot.
  const double turn = (ground_right - ground_left) / params_.wheel_base_mm;
  const double ahead = (ground_left + ground_right) / 2.0;
  // Midpoint heading over the step: exact for a constant curvature to second order.
  const double mid_heading = pose_.heading_rad + turn / 2.0;
  Pose moved{pose_.x_mm + ahead * std::cos(mid_heading), pose_.y_mm + ahead * std::sin(mid_heading),
             std::remainder(pose_.heading_rad + turn, 2.0 * std::numbers::pi)};
  if (walls.hits(footprintAt(moved))) {
    // Only the speed is zeroed; the duty stays, so a driven motor pulls away from rest again in
    // the next step.
    motors_[0].stall();
    motors_[1].stall();
    result.blocked = true;
    return result;
  }
  motors_ = next;
  pose_ = moved;
  const double rims[2] = {rim_left, rim_right};
  for (size_t w = 0; w < 2; ++w) {
    rim_mm_[w] += rims[w];
    // Taken from the running rim travel, so fractions of a pulse carry over. At 4.78 pulses per
    // mm, 1 mm is pulse 4 and -0.1 mm is pulse -1.
    const auto pulse = static_cast<int64_t>(std::floor(rim_mm_[w] * params_.pulses_per_mm));
    pulse_total_[w] += static_cast<uint64_t>(std::llabs(pulse - pulse_index_[w]));
    pulse_index_[w] = pulse;
  }
  result.centre_mm = std::abs(ahead);
  result.turn_rad = turn;
  return result;
}

Vec2 RobotBody::sensorPosition(RangeSensor sensor) const {
  const SensorMount& m = params_.sensors[static_cast<size_t>(sensor)];
  const Vec2 ahead = direction(pose_.heading_rad);
  const Vec2 left{-ahead.y, ahead.x};
  return Vec2{pose_.x_mm, pose_.y_mm} + ahead * m.forward_mm + left * m.left_mm;
}

double RobotBody::sensorAngle(RangeSensor sensor) const {
  const SensorMount& m = params_.sensors[static_cast<size_t>(sensor)];
  return pose_.heading_rad + m.angle_deg * std::numbers::pi / 180.0;
}

}  // namespace sim
