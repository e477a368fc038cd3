// The simulated robots and the maze built for them: every number in one place, each with
// how it was found. Both robots share one chassis; they differ in how the program sees their
// wheel counts, and so in the motor figures that make the program's fixed turn counts land.
//
// What the program fixes, and what follows:
// - A quarter turn ends when the right wheel's count reaches 250, a half turn at 580. Each
//   turn also has counts the loop never sees (u): pulses cleared away at the first control
//   period after a wheel's direction change, the part of a period by which the loop stops
//   late, and the coast after the stop. 250 + u = Q and 580 + u = 2Q give Q = 330 right-wheel
//   pulses per quarter turn and u = 80, whatever the robot: the motor speed at the turn
//   duties and the lag must make the unseen part 80 counts on average.
// - The spin runs the left wheel at duty 20 and the right at 18. With the dead band and the
//   gains below, the left rim runs 150/143 as fast as the right, so the two rims share the
//   quarter circle's pi/2 * 90 mm = 141.4 mm as 72.4 + 69.0 mm: 330 pulses on 69.0 mm of the
//   right rim gives the pulses per millimetre (the program's ENCODER lines: that times 1000).
// - Straight ahead the program drives 16 (left) and 15 (right); the left motor is the weaker
//   one, by exactly as much as makes those two run at the same speed.
// - A move ends at 330 mm of odometry, seen at the next control period and the drive loop's
//   next pose read, then the robot coasts; along a corridor the mean of that travel must be
//   the cell pitch, or the program's idea of its cell drifts from the truth at every move.
// - Centred in a cell, the right sensor must read 87 (DIST_wall_RL) and the left 103 (the
//   program takes 16 off the left reading); open sides read over a cell further, far above
//   the 240 that means open.
// - A dead end must stop the robot near the cell's centre when the front reading falls to 97.
//   The robot runs on after that reading (the rest of the drive loop's cycle and the coast),
//   so the front sensor must read 97 that much before the centre.
// - The ideal robot settles once it rests. From the straight run's speed a wheel coasts to a
//   stop in tau ln(1 + v / (c tau)): 0.23 s at a 0.1 s lag, inside the 128 ms of OSWait(800)
//   plus the next cell's three readings on the direct-wired robot; 0.39 s at a 0.25 s lag,
//   so back-to-back moves of that robot settle only at the next turn's longer pauses.
// The figures were found with the open-loop drives of the calibration test
// (tests/world/calibration_test.cpp), which also shows they land. That test charges no bus
// time to the control periods; the whole program's runs may ask for a last touch.
#pragma once

#include <array>

#include "sim/world/motor_model.h"

namespace sim {

// The robot's outline, measured from the midpoint between the wheels.
struct Footprint {
  double front_mm = 0.0;
  double back_mm = 0.0;  // positive: how far the body reaches behind the axle
  double half_width_mm = 0.0;
};

// Where a distance sensor sits on the body (forward and to the left of the axle midpoint)
// and which way it looks (counter-clockwise from straight ahead).
struct SensorMount {
  double forward_mm = 0.0;
  double left_mm = 0.0;
  double angle_deg = 0.0;
};

struct RobotParams {
  const char* name = "";

  // The maze built for this robot.
  double cell_pitch_mm = 0.0;
  double wall_thickness_mm = 0.0;

  // The chassis.
  double wheel_base_mm = 0.0;
  double pulses_per_mm = 0.0;
  MotorParams left_motor;
  MotorParams right_motor;
  Footprint footprint;
  std::array<SensorMount, 4> sensors{};  // indexed by RangeSensor: front, left, right, back

  // Fixed integration step of the body.
  double step_s = 0.001;

  // The description file this robot is calibrated with: its name in descriptions/, which
  // the simulator hands the program, and the figures of its ENCODER, DRIVE and VOMEGA lines
  // (a test holds the file to them).
  const char* description_file = "";
  int ticks_per_metre = 0;
  int wheel_dist_mm = 0;
  int control_hz = 0;
  int dr_limit = 0;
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
  double range_sd_mm = 0.0;  // for the distance-sensor models: Gaussian reading noise
};

// The direct-wired robot (IO version 8): counts refreshed once per control period.
// `control_hz` 10 is the program's default; 50 or more gives the robot whose owner raised
// F_CONTROL to 200, built with the slower motor response that makes its turns land there.
RobotParams directWiredRobot(int control_hz = 10);

// The IO-board robot (IO version 7): the turn loop reads fresh counts from the board at
// every poll.
RobotParams ioBoardRobot();

// The spread and noise of the realistic profile.
NoiseParams realisticNoise();

}  // namespace sim
