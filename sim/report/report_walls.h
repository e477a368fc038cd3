// Whether the program's console report holds the true maze: its wall drawing, compared edge
// by edge with the true walls in the program's frame (the maze turned by the start heading
// and shifted by the map's growth). The batch table's "correct" column rests on it.
#pragma once

#include <string>
#include <string_view>

#include "sim/world/maze.h"

namespace sim {

struct WallCheck {
  bool ok = false;
  std::string why;  // empty when ok; else what differs first, and how many edges differ
};

// An edge of the map must be a wall exactly when it is a true wall beside a cell reachable
// from `start`; between two cells the robot could not reach nothing is known, so it must be
// open. The map must have the size of the reachable part in the program's frame.
WallCheck checkReportWalls(const Maze& maze, Cell start, Side heading,
                           std::string_view program_output);

}  // namespace sim
