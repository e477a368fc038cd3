// The corrected drive's settings, from the description file's MOTION line. Without that line
// the cell moves are the fixed-number turns and wall following; with it they close their
// loops on a pose kept against the maze grid (maze_func_track).
#pragma once

struct MotionSettings {
  // The maze and where the robot's sensors read it.
  double pitch = 347.0;        // cell pitch, mm
  double wall = 12.0;          // wall and post thickness, mm
  double front_centre = 80.0;  // front reading at a cell's centre facing a wall, mm
  double left_centre = 103.0;  // left reading at a cell's centre beside a wall
  double right_centre = 87.0;  // right reading likewise
  double side_ahead = 30.0;    // side sensors ahead of the axle, mm
  double side_max = 150.0;     // a side reading below this may be a wall
  double open_min = 240.0;     // a side reading above this is open
  double far_window = 60.0;    // a side reading this near a wall one cell over's may be it
  double front_max = 700.0;    // front readings beyond this are not used, mm
  double range_sd = 3.0;       // reading noise, mm

  // How fast the pose drifts from the grid without walls to correct it: the spread that
  // one cell of travel or one quarter turn adds.
  double along_drift = 4.0;    // mm
  double lateral_drift = 6.0;  // mm
  double heading_drift = 1.5;  // degrees
  double turn_drift = 1.5;     // degrees per quarter turn
  double heading_bias = 2.0;   // how far a straight cell may bend the heading, degrees
  double scale_sd = 0.03;      // how far the true travel may differ from the counted, share

  // Straight drive: a heading asked from the offset off the centre line, held by a duty
  // correction with a learned bias.
  double steer = 0.4;      // degrees of heading asked per mm off the centre line
  double steer_max = 6.0;  // largest heading asked, degrees
  double head_kp = 0.25;   // duty per degree of heading error
  double head_ki = 0.05;   // bias learned per degree-second of heading error
  double clamp = 4.0;      // largest duty correction
  double bias_max = 2.0;   // largest learned bias, duty
  double coast = 15.0;     // first guess of the run-on after a drive's stop, mm

  // Gates: readings further than this beyond three standard deviations from what the pose
  // predicts are not used, mm.
  double side_gate = 10.0;
  double front_gate = 20.0;
  double edge_gate = 20.0;

  // Turns: stopped on the pose's heading less the learned run-on.
  double turn_coast = 20.0;       // first guess of a quarter turn's run-on, degrees
  double half_turn_coast = 25.0;  // and of a half turn's
  double learn = 0.3;             // share of each run-on measured that is learned

  bool operator==(const MotionSettings&) const = default;
};

// The settings when the description file has a MOTION line, loaded at the first call;
// nullptr when it has none (the drive as specified).
const MotionSettings* motion_settings();

// Applies one setting by name; false, with a message on standard error, when the name is
// unknown or the value outside the setting's range (the setting then keeps its value).
bool motion_apply(MotionSettings& settings, const char* name, double value);

// Forgets what was loaded, so the next motion_settings() reads the file again (for tests).
void motion_unload();
