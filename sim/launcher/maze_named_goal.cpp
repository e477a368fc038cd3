/*
 * Picks the goal of a run from the cells the maze itself names: goalOf lists them and
 * nearestReachable takes the one reached first from the start. Each way out also returns the line
 * to print, and both failures leave the goal empty.
 */
#include "sim/launcher/maze_named_goal.h"

#include "sim/world/maze_goal.h"

namespace sim {

namespace {

std::string cellText(Cell c) {
  return std::to_string(c.x) + "," + std::to_string(c.y);
}

constexpr const char* kTyped =
    "the program's input is passed through (--goal or --target chooses one)\n";

}  // namespace

NamedGoalChoice goalNamedByMaze(const Maze& maze, bool marks_readable, Cell start) {
  const MazeGoal named = goalOf(maze, marks_readable);
  if (named.cells.empty())
    return {std::nullopt, std::string("maze-sim: the maze file names no goal; ") + kTyped};
  const std::optional<Cell> nearest = nearestReachable(maze, start, named.cells);
  if (!nearest) {
    return {std::nullopt, "maze-sim: no goal cell of the maze (" + named.named_by +
                              ") can be reached from the start; " + kTyped};
  }
  std::string said =
      "maze-sim: goal " + cellText(*nearest) + ", from the maze file (" + named.named_by + ")";
  // With a single cell there was no choice to explain.
  if (named.cells.size() > 1) said += ": the one the true route from the start reaches first";
  return {nearest, said + "\n"};
}

}  // namespace sim
