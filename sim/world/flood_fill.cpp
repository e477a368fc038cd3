#include "sim/world/flood_fill.h"

#include <cstddef>

namespace sim {

FloodFill::FloodFill(const Maze& maze, Cell start)
    : width_(maze.width()),
      height_(maze.height()),
      steps_(static_cast<size_t>(maze.width()) * maze.height(), -1) {
  if (!maze.contains(start)) return;
  auto at = [this](Cell c) -> int& { return steps_[static_cast<size_t>(c.x) * height_ + c.y]; };
  at(start) = 0;
  order_.push_back(start);
  // The order itself is the queue: each cell is taken once, in the order it was found.
  for (size_t next = 0; next < order_.size(); ++next) {
    const Cell cell = order_[next];
    for (Side side : kSides) {
      if (maze.wall(cell, side)) continue;
      const Cell n = neighbour(cell, side);
      if (!maze.contains(n) || at(n) >= 0) continue;
      at(n) = at(cell) + 1;
      order_.push_back(n);
    }
  }
}

int FloodFill::distance(Cell cell) const {
  if (cell.x < 0 || cell.y < 0 || cell.x >= width_ || cell.y >= height_) return -1;
  return steps_[static_cast<size_t>(cell.x) * height_ + cell.y];
}

}  // namespace sim
