// The goal of a run on a maze file given no --goal or --target: the goal cell the file names
// that the robot reaches first, and the line that says so on standard error.
#pragma once

#include <optional>
#include <string>

#include "sim/world/maze.h"

namespace sim {

struct NamedGoalChoice {
  std::optional<Cell> goal;  // none: the program's input is passed through
  std::string said;          // one line, with its newline
};

// `marks_readable`: the file's format marks goals (see goalOf).
NamedGoalChoice goalNamedByMaze(const Maze& maze, bool marks_readable, Cell start);

}  // namespace sim
