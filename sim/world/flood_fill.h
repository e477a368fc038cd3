// The one flood fill of the simulator: which cells the robot can reach from a start over
// open edges, and in how many steps. The launcher counts the reachable cells, the report
// check compares the program's map with them, and the tests take true distances from it.
#pragma once

#include <vector>

#include "sim/world/maze.h"

namespace sim {

class FloodFill {
 public:
  // Breadth first from `start`; nothing is reachable from a start outside the maze.
  FloodFill(const Maze& maze, Cell start);

  // The reachable cells in the order the fill met them: the start first, nearer before
  // farther.
  const std::vector<Cell>& cells() const { return order_; }
  // Steps from the start; -1 for a cell outside the maze or out of reach.
  int distance(Cell cell) const;
  bool reaches(Cell cell) const { return distance(cell) >= 0; }

 private:
  int width_;
  int height_;
  std::vector<int> steps_;  // of cell (x, y) at x * height + y
  std::vector<Cell> order_;
};

}  // namespace sim
