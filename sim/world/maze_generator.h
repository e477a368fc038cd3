// Random mazes for the simulator: a perfect maze (one path between any two cells) carved
// from the south-west cell, then a few walls knocked out so there are loops to find.
#pragma once

#include <cstdint>

#include "sim/world/maze.h"

namespace sim {

constexpr int kMaxGeneratedSide = 64;

// 1 to kMaxGeneratedSide cells each way, otherwise std::invalid_argument. The same size and
// seed give the same maze.
Maze generateMaze(int width, int height, uint64_t seed);

}  // namespace sim
