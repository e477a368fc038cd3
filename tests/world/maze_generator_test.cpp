/*
 * Checks that generated mazes depend only on size and seed, leave no cell cut off, and have a set
 * number of loops, found by counting open inner edges. Sizes out of range must give an error
 * instead of a maze.
 */
#include <gtest/gtest.h>

#include "sim/world/flood_fill.h"
#include "sim/world/maze_files.h"
#include "sim/world/maze_generator.h"

namespace sim {
namespace {

// Counts each inner edge once, from the cell to its west or south. Outer edges are left out
// because they have no neighbour.
int openInteriorEdges(const Maze& maze) {
  int open = 0;
  for (int x = 0; x < maze.width(); ++x) {
    for (int y = 0; y < maze.height(); ++y) {
      open += x + 1 < maze.width() && !maze.wall({x, y}, Side::East);
      open += y + 1 < maze.height() && !maze.wall({x, y}, Side::North);
    }
  }
  return open;
}

TEST(MazeGenerator, SameSeedSameMazeOtherSeedOtherMaze) {
  const Maze a = *generateMaze(16, 16, 7);
  EXPECT_EQ(formatMazeText(*generateMaze(16, 16, 7)), formatMazeText(a));
  EXPECT_NE(formatMazeText(*generateMaze(16, 16, 8)), formatMazeText(a));
}

TEST(MazeGenerator, EveryCellReachableWithAFewLoops) {
  struct Size {
    int w, h;
  };
  for (Size s : {Size{1, 1}, Size{1, 9}, Size{7, 1}, Size{2, 2}, Size{5, 3}, Size{16, 16},
                 Size{64, 64}, Size{64, 3}}) {
    for (uint64_t seed : {1u, 2u, 99u}) {
      SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " seed " +
                   std::to_string(seed));
      const Maze maze = *generateMaze(s.w, s.h, seed);
      ASSERT_EQ(maze.width(), s.w);
      ASSERT_EQ(maze.height(), s.h);
      EXPECT_EQ(FloodFill(maze, {0, 0}).cells().size(), static_cast<size_t>(s.w * s.h));
      // A perfect maze opens cells - 1 edges; each extra edge is a loop.
      const int loops = openInteriorEdges(maze) - (s.w * s.h - 1);
      // Opening every inner edge gives (w - 1) * (h - 1) loops, which is 0 for a corridor.
      const int possible = (s.w - 1) * (s.h - 1);
      // 16 x 16 gets 256 / 16 = 16 loops; 5 x 3 rounds down to 0 and is raised to 1; 1 x 9 is held
      // to 0.
      EXPECT_EQ(loops, std::min(possible, std::max(1, s.w * s.h / 16)));
      // Written and read back, it is the same maze.
      EXPECT_EQ(*parseMazeText(formatMazeText(maze)), maze);
    }
  }
}

TEST(MazeGenerator, RefusesSizesOutsideOneToSixtyFour) {
  // Goes one past each limit in each direction.
  for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {65, 2}, {2, 65}, {-1, -1}}) {
    const Expected<Maze> maze = generateMaze(w, h, 1);
    ASSERT_FALSE(maze) << w << "x" << h;
    EXPECT_NE(maze.message().find("1 to 64 each way"), std::string::npos) << maze.message();
  }
}

}  // namespace
}  // namespace sim
