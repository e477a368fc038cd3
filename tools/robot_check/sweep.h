// Turning on the spot in small steps, reading one distance sensor at rest after each: the
// reading is least where the sensor looks square at a flat wall, and the wheel counts there
// tell how far the robot turned between two walls, whatever the encoders and the wheel base.
#pragma once

#include <optional>
#include <vector>

#include "tools/robot_check/motion.h"

namespace robot_check {

struct SweepPoint {
  double right;    // right-wheel counts turned since the sweep began
  double left;     // the left wheel's
  double reading;  // millimetres
};

// Where along a sweep (in right-wheel counts) the sensor looked square at a wall: midway
// between the places where the reading crosses `margin_mm` above its lowest value on either
// side of it. Only points from `from` on count. Nothing when the readings do not rise that
// far on both sides of their lowest one.
std::optional<double> squareToWall(const std::vector<SweepPoint>& points, double margin_mm,
                                   double from = 0.0);

// The left wheel's counts at `right` counts of the right wheel, between the points around it.
double leftAt(const std::vector<SweepPoint>& points, double right);

// The reading that marks a wall square to a sensor: this far above the lowest reading, the
// sensor looks some 20 degrees off square at a wall 15 cm from the robot's middle.
inline constexpr double kSquareMarginMm = 10.0;

class Sweep {
 public:
  // Turning clockwise (left wheel forwards, `clockwise` true) or the other way, reading
  // `sensor`. `counts_per_degree` of the right wheel sizes the steps (about 2.5 degrees).
  Sweep(Motion& motion, bool clockwise, int sensor, double counts_per_degree);

  // One step and a reading at rest. False when the robot did not come to rest, a count
  // failed, or it no longer turns.
  bool step();

  const std::vector<SweepPoint>& points() const { return points_; }
  // Right-wheel counts turned since the sweep began.
  double turned() const { return turned_; }
  double degrees(double counts) const { return counts / counts_per_degree_; }
  double counts(double degrees) const { return degrees * counts_per_degree_; }

 private:
  Motion& motion_;
  int left_sign_;
  int right_sign_;
  int sensor_;
  double counts_per_degree_;
  int64_t pulse_us_;
  int stuck_steps_ = 0;
  double turned_ = 0.0;
  Counts start_{};
  std::vector<SweepPoint> points_;
};

}  // namespace robot_check
