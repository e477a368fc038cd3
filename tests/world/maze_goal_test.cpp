// The goal a maze names for a run given none, and the one of its cells a robot meets first.
#include "sim/world/maze_goal.h"

#include <gtest/gtest.h>

#include "sim/world/maze_files.h"

namespace sim {
namespace {

TEST(MazeGoal, MarksFirstThenTheClassicCentreOfAFormatWithoutMarks) {
  Maze marked(16, 16);
  marked.addGoalMark({3, 4});
  for (bool text : {true, false}) {
    EXPECT_EQ(goalOf(marked, text).cells, (std::vector<Cell>{{3, 4}}));
    EXPECT_EQ(goalOf(marked, text).named_by, "its 1 G mark");
  }

  struct Case {
    int width, height;
    std::vector<Cell> centre;
  };
  const Case cases[] = {
      {16, 16, {{7, 7}, {7, 8}, {8, 7}, {8, 8}}},
      {32, 32, {{15, 15}, {15, 16}, {16, 15}, {16, 16}}},
      {8, 8, {}},    // not a classic size
      {16, 32, {}},  // not square
      {17, 17, {}},
  };
  for (const Case& c : cases) {
    const MazeGoal goal = goalOf(Maze(c.width, c.height), /*marks_readable=*/false);
    EXPECT_EQ(goal.cells, c.centre) << c.width << "x" << c.height;
    EXPECT_EQ(goal.named_by, c.centre.empty() ? "" : "the classic centre 2 x 2");
    // A drawing could have marked a goal and did not: it names none.
    EXPECT_TRUE(goalOf(Maze(c.width, c.height), /*marks_readable=*/true).cells.empty());
  }
}

TEST(MazeGoal, TheNearestAlongOpenEdgesNotAsTheCrowFlies) {
  // (1, 0) is next to the start but behind a wall: five steps round it, against three to
  // (1, 1).
  const Expected<Maze> maze = parseMazeText(
      "o---o---o---o\n"
      "|           |\n"
      "o   o   o   o\n"
      "|   |       |\n"
      "o---o---o---o\n");
  ASSERT_TRUE(maze) << maze.message();
  EXPECT_EQ(nearestReachable(*maze, {0, 0}, {{1, 0}, {1, 1}}), (Cell{1, 1}));
  EXPECT_EQ(nearestReachable(*maze, {0, 0}, {{1, 0}}), (Cell{1, 0}));
  EXPECT_EQ(nearestReachable(*maze, {1, 0}, {{0, 0}, {2, 1}}), (Cell{2, 1}));
  // Of two as near, the one the fill meets first.
  EXPECT_EQ(nearestReachable(*maze, {1, 1}, {{2, 1}, {0, 1}}),
            nearestReachable(*maze, {1, 1}, {{0, 1}, {2, 1}}));
  EXPECT_FALSE(nearestReachable(*maze, {0, 0}, {{5, 5}}));
  EXPECT_FALSE(nearestReachable(*maze, {0, 0}, {}));
}

}  // namespace
}  // namespace sim
