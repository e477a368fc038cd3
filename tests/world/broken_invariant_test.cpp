// Preconditions of the world's types that only code can break (every reader of outside input
// checks them first): each ends the process as an internal fault with a line that says what
// broke, and nothing is thrown.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sim/world/maze.h"
#include "sim/world/maze_geometry.h"
#include "sim/world/robot_choice.h"
#include "sim/world/robot_world.h"

namespace sim {
namespace {

TEST(BrokenInvariant, EndsTheProcessAsAnInternalFault) {
  struct Case {
    const char* name;
    std::function<void()> breach;
    const char* says;
  };
  const Case cases[] = {
      {"empty maze", [] { Maze(0, 3); }, "a maze of 0 x 3 cells"},
      {"maze past the limit", [] { Maze(Maze::kMaxSide + 1, 1); }, "a maze of 257 x 1 cells"},
      {"empty wall grid", [] { WallGrid(2, 0); }, "a wall grid of 2 x 0 cells"},
      {"wall outside",
       [] {
         Maze(2, 2).setWall({2, 0}, Side::North, true);
       },
       "a wall set on cell 2,0 outside a 2 x 2 grid"},
      {"outer wall opened",
       [] {
         Maze(2, 2).setWall({1, 0}, Side::East, false);
       },
       "an outer wall of the maze opened"},
      {"mark outside",
       [] {
         Maze(2, 2).addGoalMark({0, 2});
       },
       "a goal mark outside the maze"},
      {"walls as wide as the pitch", [] { MazeGeometry(Maze(1, 1), 10.0, 10.0); },
       "a cell pitch of 10.000000 mm with walls of 10.000000 mm"},
      {"start outside",
       [] {
         RobotWorld(Maze(2, 2), builtinRobot("ideal"), {{2, 0}, Side::North}, 1);
       },
       "start cell 2,0 is outside the maze"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(c.breach(), testing::ExitedWithCode(70),
                std::string("^maze-sim: internal fault: ") + c.says)
        << c.name;
  }
}

TEST(BrokenInvariant, ReadingOutsideTheMazeIsNoBreachAndFindsNothingOpen) {
  Maze maze(2, 2);
  for (Cell outside : {Cell{-1, 0}, Cell{2, 1}, Cell{0, 2}, Cell{5, -5}}) {
    for (Side side : kSides) EXPECT_TRUE(maze.wall(outside, side));
  }
  EXPECT_FALSE(maze.wall({0, 0}, Side::East));
}

}  // namespace
}  // namespace sim
