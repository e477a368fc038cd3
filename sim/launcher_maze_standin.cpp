// Stand-in for the maze world's reader, generator and built-in maze, so the launcher builds
// and is tested on its own. Replace this file with calls into the world library.
#include <fstream>

#include "sim/launcher_maze.h"

namespace sim {

std::variant<MazeWalls, MazeLoadError> loadMazeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return MazeLoadError{0, 0, "cannot open the maze file"};
  return MazeLoadError{1, 1, "maze files cannot be read in this build (no maze reader linked)"};
}

// An open field inside the outer walls; the seed is not used.
MazeWalls generateMaze(int width, int height, uint64_t /*seed*/) {
  MazeWalls m = MazeWalls::closedGrid(width, height);
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      if (x + 1 < width) m.setWall({x, y}, Compass::E, false);
      if (y + 1 < height) m.setWall({x, y}, Compass::N, false);
    }
  }
  return m;
}

// 4 x 4: a corridor that winds from the south-west corner to the north-east one.
MazeWalls builtInMaze() {
  MazeWalls m = MazeWalls::closedGrid(4, 4);
  const GridCell route[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {2, 1}, {1, 1}, {0, 1},
                            {0, 2}, {1, 2}, {2, 2}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {0, 3}};
  for (size_t i = 0; i + 1 < std::size(route); ++i) {
    const GridCell a = route[i];
    const GridCell b = route[i + 1];
    const Compass side = b.x > a.x   ? Compass::E
                         : b.x < a.x ? Compass::W
                         : b.y > a.y ? Compass::N
                                     : Compass::S;
    m.setWall(a, side, false);
  }
  m.setWall({1, 1}, Compass::N, false);  // one loop, so routes have a choice
  return m;
}

}  // namespace sim
