// The figures of a simulated robot. Their values live in the robot profiles
// (sim/world/profiles/*.robot, read by robot_profile.h), each beside how it was found;
// docs/robot-profiles.md describes the format and how the program's fixed numbers constrain
// the figures.
#pragma once

#include <array>
#include <string>

#include "sim/world/motor_model.h"

namespace sim {

// The robot's outline, measured from the midpoint between the wheels.
struct Footprint {
  double front_mm = 0.0;
  double back_mm = 0.0;  // positive: how far the body reaches behind the axle
  double half_width_mm = 0.0;

  bool operator==(const Footprint&) const = default;
};

// Where a distance sensor sits on the body (forward and to the left of the axle midpoint)
// and which way it looks (counter-clockwise from straight ahead).
struct SensorMount {
  double forward_mm = 0.0;
  double left_mm = 0.0;
  double angle_deg = 0.0;

  bool operator==(const SensorMount&) const = default;
};

struct RobotParams {
  // The maze built for this robot.
  double cell_pitch_mm = 0.0;
  double wall_thickness_mm = 0.0;

  // The chassis.
  double wheel_base_mm = 0.0;
  double pulses_per_mm = 0.0;
  // Ground travel per rim travel of each tyre (left, right) against the tyre the encoder
  // scale was measured on: 1.02 is a tyre 2 % larger than the description file assumes.
  std::array<double, 2> tyre_scale{1.0, 1.0};
  MotorParams left_motor;
  MotorParams right_motor;
  Footprint footprint;
  std::array<SensorMount, 4> sensors{};  // indexed by RangeSensor: front, left, right, back

  // Fixed integration step of the body.
  double step_s = 0.001;

  // The description file this robot is calibrated with, by its name in descriptions/: the
  // simulator hands it to the program, and its ENCODER, DRIVE and VOMEGA lines are what the
  // figures above were found with (a test holds the file to the body).
  std::string description_file;

  bool operator==(const RobotParams&) const = default;
};

// Spread of a realistic robot about its nominal figures, and its noise; all zero is the
// nominal robot itself. One seeded stream per source.
struct NoiseParams {
  double motor_gain_sd = 0.0;     // relative, per motor, drawn once per run
  double dead_band_sd_pct = 0.0;  // per motor, once per run
  double lag_sd = 0.0;            // relative, per motor, once per run
  double wheel_scale_sd = 0.0;    // relative ground travel per rim travel, per wheel, once
  double slip_sd = 0.0;           // relative, per wheel, a slowly wandering slip
  double slip_correlation_s = 0.5;
  double range_sd_mm = 0.0;         // Gaussian reading noise of the distance sensors
  double range_timeout_rate = 0.0;  // share of time-of-flight measurements that never finish

  bool operator==(const NoiseParams&) const = default;
};

}  // namespace sim
