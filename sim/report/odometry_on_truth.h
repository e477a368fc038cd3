// The program's odometry pose drawn in the true frame, so a picture shows what the program
// believed. It starts on the body's true start pose; where the ideal robot was put back on
// the grid (a settle) the body jumps and the odometry does not, so each settle anchors it on
// the body's pose again and the odometry's own motion from there is drawn. Without settles
// (the realistic robot) it is the odometry from the start, drift and all.
#pragma once

#include "sim/core/geometry2d.h"
#include "sim/run/trace_format.h"
#include "sim/world/maze.h"

namespace sim {

class OdometryOnTruth {
 public:
  struct Placed {
    Vec2 at_mm;              // true frame
    double heading_deg = 0;  // counter-clockwise from east
    bool anchored = false;   // the first of a new stretch: not joined to the one before
  };

  explicit OdometryOnTruth(Side start_heading);

  // Where `row`'s odometry pose lies; rows in file order.
  Placed place(const TraceRow& row);

 private:
  double start_rad_;
  bool have_anchor_ = false;
  Vec2 anchor_true_;  // the body's position at the anchor
  double anchor_true_rad_ = 0;
  Vec2 anchor_odo_;  // the odometry's, turned into the true frame's axes
  double anchor_odo_rad_ = 0;
};

}  // namespace sim
