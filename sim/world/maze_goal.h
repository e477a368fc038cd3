// The goal a maze names, for a run that is given none: the cells its file marks G, or, for a
// classic-size maze from a format that cannot mark one (binary, .num), the centre 2 x 2 the
// classic contests use; and the one of them a robot reaches first.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/world/maze.h"

namespace sim {

struct MazeGoal {
  std::vector<Cell> cells;  // empty: the maze names no goal
  std::string named_by;     // how: "its 4 G marks", "the classic centre 2 x 2"
};

// `marks_readable`: the maze comes from a format that marks goals (the text drawing), so a
// maze without marks names no goal.
MazeGoal goalOf(const Maze& maze, bool marks_readable);

// Of `cells`, the one nearest `start` along open edges (of cells as near, the one the flood
// fill meets first); nothing when none can be reached.
std::optional<Cell> nearestReachable(const Maze& maze, Cell start, const std::vector<Cell>& cells);

}  // namespace sim
