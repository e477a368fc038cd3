/*
 * Checks that the fill measures the way through open edges, so a wall lengthens or cuts it, and
 * that the cells come out nearest first, beginning with the start. A cell that cannot be reached,
 * inside the maze or not, has distance -1.
 */
#include "sim/world/flood_fill.h"

#include <gtest/gtest.h>

#include "sim/world/maze_files.h"

namespace sim {
namespace {

// The way from the start to its east neighbour goes round the whole maze.
constexpr const char* kRoundabout =
    "o---o---o---o\n"
    "|           |\n"
    "o   o---o   o\n"
    "| S |       |\n"
    "o---o---o---o\n";

TEST(FloodFill, CountsStepsAroundTheWallsNotAcrossThem) {
  const FloodFill fill(*parseMazeText(kRoundabout), {0, 0});
  struct Case {
    Cell cell;
    int steps;
  };
  for (const Case& c : {Case{{0, 0}, 0}, Case{{0, 1}, 1}, Case{{1, 1}, 2}, Case{{2, 1}, 3},
                        Case{{2, 0}, 4}, Case{{1, 0}, 5}}) {
    EXPECT_EQ(fill.distance(c.cell), c.steps) << c.cell.x << "," << c.cell.y;
  }
  ASSERT_EQ(fill.cells().size(), 6u);
  EXPECT_EQ(fill.cells().front(), (Cell{0, 0}));
  for (size_t i = 1; i < fill.cells().size(); ++i) {
    EXPECT_LE(fill.distance(fill.cells()[i - 1]), fill.distance(fill.cells()[i]));
  }
}

TEST(FloodFill, CellsBehindAWallOrOutsideAreOutOfReach) {
  Maze two(2, 1);
  // The only inner edge is shut, so the fill from (0, 0) ends where it began.
  two.setWall({0, 0}, Side::East, true);
  const FloodFill fill(two, {0, 0});
  EXPECT_EQ(fill.cells(), (std::vector<Cell>{{0, 0}}));
  EXPECT_FALSE(fill.reaches({1, 0}));
  EXPECT_EQ(fill.distance({1, 0}), -1);
  EXPECT_EQ(fill.distance({2, 0}), -1);
  EXPECT_EQ(fill.distance({0, -1}), -1);

  // (2, 0) lies one past the east edge; a start outside the maze reaches nothing.
  const FloodFill outside(two, {2, 0});
  EXPECT_TRUE(outside.cells().empty());
  EXPECT_FALSE(outside.reaches({0, 0}));
}

}  // namespace
}  // namespace sim
