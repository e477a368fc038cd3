// The project's own small maze, the simulator's default world: 6 x 6 cells, every cell
// reachable from the south-west start, two loops and dead ends to back out of.
#pragma once

#include <string_view>

#include "sim/world/maze.h"

namespace sim {

// The drawing in the contest text format.
extern const std::string_view kBuiltinMazeText;

Maze builtinMaze();

}  // namespace sim
