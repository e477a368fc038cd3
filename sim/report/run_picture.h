// What the picture of a run shows, in the true maze's frame, and how it is gathered: the
// paths, the collisions, the end and the program's walls from the trace; the walls compared
// with the truth; the area worth drawing; the caption.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/core/expected.h"
#include "sim/report/maze_svg.h"
#include "sim/report/program_frame.h"
#include "sim/report/program_report.h"
#include "sim/world/maze.h"

namespace sim {

// What a trace tells a picture.
struct TracedRun {
  std::vector<Polyline> exploration;  // the body's path, a polyline per stretch of a phase
  std::vector<Polyline> route;
  std::vector<Polyline> odometry;  // OdometryOnTruth: a polyline per anchor
  bool odometry_anchored_on_settles = false;
  std::vector<Vec2> collisions;
  std::optional<Vec2> end;
  double end_heading_deg = 0;
  std::vector<CellSide> recorded_walls;  // the walls the program recorded, at the end
  std::vector<Cell> program_cells;       // the cells the program believed it was in, as true cells
};

// What the trace holds; one cut short gives what it holds, and one that cannot be read
// nothing.
TracedRun readTracedRun(const std::string& trace_path, Side start_heading);

// The program's walls against the truth around the cells it believed it was in: those that
// agree, those where the truth has none, and the true walls it did not record.
struct WallComparison {
  std::vector<CellSide> agreed;
  std::vector<CellSide> phantom;
  std::vector<CellSide> missed;
};
WallComparison compareWalls(const Maze& maze, const std::vector<CellSide>& recorded,
                            const std::vector<Cell>& program_cells);

// The smallest rectangle of the maze holding every cell reachable from the start, the cells
// the program believed it was in and the goal: a training maze drawn small in a corner of a
// large grid is drawn alone.
std::pair<Cell, Cell> activeArea(const Maze& maze, Cell start, const std::vector<Cell>& also);

struct RunPicture {
  Maze maze;
  double cell_pitch_mm = 180.0;  // the contest cell pitch, for placing the paths
  Cell start;
  std::optional<Cell> goal;
  std::vector<std::string> caption;  // what ran, and how it ended
  TracedRun traced;
};

std::string renderRunPicture(const RunPicture& picture);
Expected<void> writeRunPicture(const RunPicture& picture, const std::string& path);

// The program's recorded walls of a complete wall drawing, turned into the true frame.
std::vector<CellSide> recordedWallsInTrueFrame(const WallDrawing& drawing,
                                               const ProgramFrame& frame);

}  // namespace sim
