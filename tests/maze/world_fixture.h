// A test fixture with fresh maze-solver state and the double's world in a given maze.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maze_state.h"
#include "robot_double.h"

namespace maze_test {

// Three by three cells with no inner walls.
inline const char* const open_3x3 =
    "o---o---o---o\n"
    "|           |\n"
    "o   o   o   o\n"
    "|           |\n"
    "o   o   o   o\n"
    "|           |\n"
    "o---o---o---o\n";

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_maze_state(); }

  // Places the robot in cell (x, y) of the drawn maze, facing heading.
  maze_double::World& place(const std::string& drawing, int x, int y, int heading,
                            const maze_double::Options& options = {}) {
    auto maze = maze_double::Maze::parse(drawing);
    EXPECT_TRUE(maze.has_value()) << drawing;
    auto& w = maze_double::world();
    w.reset(maze ? *maze : maze_double::Maze(1, 1), x, y, heading, options);
    return w;
  }

  // The robot in the middle of the open 3 x 3 maze, the map already that size.
  maze_double::World& centre_of_3x3(int heading, const maze_double::Options& options) {
    auto& w = place(open_3x3, 1, 1, heading, options);
    open_map(3, 3);
    rob_x = rob_y = 1;
    rob_dir = heading;
    return w;
  }

  // The calls made so far whose text starts with one of the prefixes.
  static std::vector<std::string> calls_named(const std::vector<std::string>& prefixes) {
    std::vector<std::string> out;
    for (const auto& call : maze_double::world().calls())
      for (const auto& prefix : prefixes)
        if (call.rfind(prefix, 0) == 0) out.push_back(call);
    return out;
  }
};

}  // namespace maze_test
