// The one probe of the program from the simulator, read-only: the odometry pose its drive
// controller keeps, and the maze solver's own cell, heading, start cell, typed target,
// recorded walls and the thresholds it compares readings with. The trace sets these beside
// the truth; everything else the simulator learns of the program comes through the platform
// calls, as on the robot. docs/trace.md says which columns and events come from here.
#pragma once

#include <optional>
#include <vector>

namespace sim {

// Millimetres along the start heading and to its left, degrees counter-clockwise.
struct ProgramPose {
  int x_mm = 0;
  int y_mm = 0;
  int heading_deg = 0;
};

// Where the maze solver thinks it is, in its own map: 0-based cells, x to the right of the
// start heading, y along it (the map grows west and south by shifting both the robot's cell
// and the start cell); heading 0 the start heading, 1 a quarter turn counter-clockwise of it.
struct ProgramPlace {
  int x = 0;
  int y = 0;
  int heading = 0;
  int start_x = 0;
  int start_y = 0;
  bool has_target = false;  // the typed target was taken
  bool operator==(const ProgramPlace&) const = default;
};

// An edge the maze solver records as a wall: the south (`west` false) or west edge of
// position (x, y) of its map; a position one past the last row or column holds the north or
// east edges.
struct MapEdge {
  int x = 0;
  int y = 0;
  bool west = false;
  bool operator==(const MapEdge&) const = default;
};

// The maze solver's named distances, millimetres.
struct ProgramThresholds {
  int side_open_mm = 0;   // a reading above it is open
  int front_stop_mm = 0;  // a front reading (less 2) at or below it ends a straight drive
  int side_wall_mm = 0;   // the side distance held along a single wall
  int move_mm = 0;        // the odometry travel that ends a straight drive
};

class ProgramProbe {
 public:
  virtual ~ProgramProbe() = default;
  // Nothing before the drive controller has started.
  virtual std::optional<ProgramPose> pose() const = 0;
  virtual ProgramPlace place() const = 0;
  virtual std::vector<MapEdge> walls() const = 0;
  virtual ProgramThresholds thresholds() const = 0;
};

// The control program linked into this process; only maze-sim-program defines it.
const ProgramProbe& linkedProgram();

}  // namespace sim
