// The launcher's maze seam over the world library: its reader, generator and built-in maze.
#include <utility>

#include "sim/world/builtin_maze.h"
#include "sim/world/launcher_maze.h"
#include "sim/world/maze.h"
#include "sim/world/maze_files.h"
#include "sim/world/maze_generator.h"

namespace sim {

namespace {

// Maps by name instead of casting, so the two enums need not share their numbering.
Side sideOf(Compass c) {
  switch (c) {
    case Compass::N:
      return Side::North;
    case Compass::E:
      return Side::East;
    case Compass::S:
      return Side::South;
    case Compass::W:
      return Side::West;
  }
  return Side::North;
}

constexpr Compass kAllSides[] = {Compass::N, Compass::E, Compass::S, Compass::W};

}  // namespace

// Starts fully closed and only opens edges. Outer edges stay closed because Maze reports them as
// walls, and setWall clears the bit on both sides of an inner edge.
MazeWalls wallsOf(const Maze& maze) {
  MazeWalls walls = MazeWalls::closedGrid(maze.width(), maze.height());
  for (int x = 0; x < maze.width(); ++x) {
    for (int y = 0; y < maze.height(); ++y) {
      for (Compass c : kAllSides) {
        if (!maze.wall({x, y}, sideOf(c))) walls.setWall({x, y}, c, false);
      }
    }
  }
  return walls;
}

// The size must lie within 1 to Maze::kMaxSide each way; otherwise the Maze constructor ends the
// process.
Maze mazeOf(const MazeWalls& walls) {
  Maze maze(walls.width, walls.height);
  for (int x = 0; x < walls.width; ++x) {
    for (int y = 0; y < walls.height; ++y) {
      // North and east are enough, because each inner edge is the north or east side of exactly
      // one cell. In a 2 x 1 maze the only inner edge is met as the east side of (0, 0).
      for (Compass c : {Compass::N, Compass::E}) {
        const GridCell cell{x, y};
        const GridCell next = neighbour(cell, c);
        if (!walls.contains(next)) continue;  // the outer boundary stays closed
        // An edge is a wall where either cell says so.
        if (walls.wall(cell, c) || walls.wall(next, turnedClockwise(c, 2))) {
          maze.setWall({x, y}, sideOf(c), true);
        }
      }
    }
  }
  return maze;
}

// Turns the reader's MazeFileError into a returned value, keeping its line and column. Other
// exceptions pass through to the caller.
std::variant<MazeWalls, MazeLoadError> loadMazeWalls(const std::string& path) {
  try {
    return wallsOf(readMazeFile(path));
  } catch (const MazeFileError& e) {
    return MazeLoadError{e.line(), e.column(), e.what()};
  }
}

MazeWalls generateMazeWalls(int width, int height, uint64_t seed) {
  return wallsOf(generateMaze(width, height, seed));
}

MazeWalls builtInMazeWalls() {
  return wallsOf(builtinMaze());
}

}  // namespace sim
