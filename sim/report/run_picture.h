// What the picture of a run shows, in the true maze's frame: the true walls, the walls the
// program recorded (from its report), the true path and the odometry path, start and target.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/core/expected.h"
#include "sim/report/program_frame.h"
#include "sim/report/program_report.h"
#include "sim/world/maze.h"

namespace sim {

// A wall on one side of a true cell. The cell may lie just outside the maze when the
// program recorded a wall beyond its border.
struct CellSide {
  Cell cell;
  Side side = Side::North;
  bool operator==(const CellSide&) const = default;
};

struct PathPoint {
  double x_mm = 0;  // from the maze's south-west outer corner, east
  double y_mm = 0;  // north
};

struct RunPicture {
  Maze maze;
  double cell_pitch_mm = 180.0;  // the contest cell pitch, for placing the paths
  std::vector<CellSide> recorded_walls;
  std::vector<PathPoint> true_path;
  std::vector<PathPoint> odometry_path;
  Cell start;
  Side heading = Side::North;
  std::optional<Cell> target;
};

// The program's recorded walls, turned into the true frame.
std::vector<CellSide> recordedWallsInTrueFrame(const WallDrawing& drawing,
                                               const ProgramFrame& frame);

// Both paths from a trace file. The odometry pose starts where the first sample's true pose
// is, facing the start heading; a missing or unreadable trace gives no paths.
void readPathsFromTrace(const std::string& trace_path, RunPicture& picture);

// Writes the picture as SVG.
Expected<void> writeRunPicture(const RunPicture& picture, const std::string& path);

}  // namespace sim
