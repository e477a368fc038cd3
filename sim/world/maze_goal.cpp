/*
 * Picks the goal cells of a maze, from its own marks or else from its size, and finds which of a
 * list of cells is nearest to a start by flood filling from there.
 */
#include "sim/world/maze_goal.h"

#include <algorithm>

#include "sim/world/flood_fill.h"

namespace sim {

MazeGoal goalOf(const Maze& maze, bool marks_readable) {
  const std::vector<Cell>& marks = maze.goalMarks();
  if (!marks.empty()) {
    return {marks,
            "its " + std::to_string(marks.size()) + " G mark" + (marks.size() == 1 ? "" : "s")};
  }
  const int side = maze.width();
  if (marks_readable || maze.height() != side || (side != 16 && side != 32)) return {};
  // For a side of 16, c is 8 and the goal is columns 7 and 8 of rows 7 and 8.
  const int c = side / 2;
  return {{{c - 1, c - 1}, {c - 1, c}, {c, c - 1}, {c, c}}, "the classic centre 2 x 2"};
}

std::optional<Cell> nearestReachable(const Maze& maze, Cell start, const std::vector<Cell>& cells) {
  // The fill lists nearer cells before farther ones.
  const FloodFill fill(maze, start);
  // The first match in fill order is the nearest, so the search can stop there.
  for (Cell c : fill.cells()) {
    if (std::find(cells.begin(), cells.end(), c) != cells.end()) return c;
  }
  return std::nullopt;
}

}  // namespace sim
