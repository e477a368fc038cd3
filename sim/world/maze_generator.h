// Random mazes for the simulator: a perfect maze (one path between any two cells) carved
// from the south-west cell, then a few walls knocked out so there are loops to find.
#pragma once

#include <cstdint>

#include "sim/core/expected.h"
#include "sim/world/maze.h"

namespace sim {

// The limit of --generate as well.
constexpr int kMaxGeneratedSide = 64;

// 1 to kMaxGeneratedSide cells each way, otherwise an error that says so. The same size and
// seed give the same maze.
Expected<Maze> generateMaze(int width, int height, uint64_t seed);

}  // namespace sim
