/*
 * Stores a maze as one byte of wall bits per cell, which means an edge between two cells is
 * recorded twice. setWall keeps the two records alike, while wall reads only the record of the
 * cell it is asked about. The reachable count is a flood from the start that consults both
 * records, so it also copes with cells filled in directly that disagree.
 */
#include "sim/world/launcher_maze.h"

#include <deque>

namespace sim {

uint8_t wallBit(Compass side) {
  switch (side) {
    case Compass::N:
      return kWallNorth;
    case Compass::E:
      return kWallEast;
    case Compass::S:
      return kWallSouth;
    case Compass::W:
      return kWallWest;
  }
  return 0;
}

Compass turnedClockwise(Compass c, int quarter_turns) {
  // The second "+ 4) % 4" handles turns to the left, as % keeps the sign in C++: N turned by -1
  // gives -1, then 3, which is W.
  const int turned = ((static_cast<int>(c) + quarter_turns) % 4 + 4) % 4;
  return static_cast<Compass>(turned);
}

// The result may lie outside the maze, since no size is known here; callers test it with contains.
GridCell neighbour(GridCell c, Compass side) {
  switch (side) {
    case Compass::N:
      return {c.x, c.y + 1};
    case Compass::E:
      return {c.x + 1, c.y};
    case Compass::S:
      return {c.x, c.y - 1};
    case Compass::W:
      return {c.x - 1, c.y};
  }
  return c;
}

MazeWalls MazeWalls::closedGrid(int width, int height) {
  MazeWalls m;
  m.width = width;
  m.height = height;
  m.cells.assign(static_cast<size_t>(width) * static_cast<size_t>(height),
                 kWallNorth | kWallEast | kWallSouth | kWallWest);
  return m;
}

bool MazeWalls::wall(GridCell c, Compass side) const {
  if (!contains(c)) return true;  // outside the maze nothing is open
  return (cells[static_cast<size_t>(c.x) * height + c.y] & wallBit(side)) != 0;
}

void MazeWalls::setWall(GridCell c, Compass side, bool present) {
  // Skips cells outside the maze, so on an outer edge only the inner cell's bit changes. For an
  // inner edge both change: the east side of (2, 1) is also the west side of (3, 1).
  auto apply = [&](GridCell cell, Compass s) {
    if (!contains(cell)) return;
    uint8_t& bits = cells[static_cast<size_t>(cell.x) * height + cell.y];
    bits = present ? static_cast<uint8_t>(bits | wallBit(s))
                   : static_cast<uint8_t>(bits & ~wallBit(s));
  };
  apply(c, side);
  apply(neighbour(c, side), turnedClockwise(side, 2));
}

int reachableCellCount(const MazeWalls& maze, GridCell start) {
  if (!maze.contains(start)) return 0;
  std::vector<bool> seen(maze.cells.size(), false);
  std::deque<GridCell> todo{start};
  seen[static_cast<size_t>(start.x) * maze.height + start.y] = true;
  int count = 0;
  while (!todo.empty()) {
    const GridCell c = todo.front();
    todo.pop_front();
    ++count;
    for (Compass side : {Compass::N, Compass::E, Compass::S, Compass::W}) {
      const GridCell n = neighbour(c, side);
      // An edge counts as open only when neither cell records a wall on it.
      if (maze.wall(c, side) || !maze.contains(n) || maze.wall(n, turnedClockwise(side, 2))) {
        continue;
      }
      const size_t index = static_cast<size_t>(n.x) * maze.height + n.y;
      if (!seen[index]) {
        // Marked when queued rather than when taken out, so a cell found from two sides enters the
        // queue once and is counted once.
        seen[index] = true;
        todo.push_back(n);
      }
    }
  }
  return count;
}

}  // namespace sim
