// Depth-first exploration with the kinematic double: the moves it makes and the map it keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maze/maze_func_explore.h"
#include "maze/maze_func_turn.h"
#include "maze_state.h"
#include "world_fixture.h"

namespace {

using Events = std::vector<std::string>;

const char* const open_2x2 =
    "o---o---o\n"
    "|       |\n"
    "o   o   o\n"
    "|       |\n"
    "o---o---o\n";

// The first two steps of the run: explore, face south, explore again.
void explore_both_ways() {
  explore();
  const int turn = 2 - rob_dir;
  if (turn != 0) BOTturn(turn);
  rob_dir = 2;
  explore();
}

class Explore : public maze_test::WorldTest {
 protected:
  // Every edge of every visited cell matches the world, read through the robot's own frame:
  // its north is the heading it started with, its start cell the world's (x0, y0).
  void expect_map_matches_world(const maze_double::Maze& maze, int x0, int y0, int h0) {
    const auto& w = maze_double::world();
    int visited = 0;
    for (int mx = 0; mx < map_size_x(); ++mx) {
      for (int my = 0; my < map_size_y(); ++my) {
        if (mark[mx][my] == 0) continue;
        ++visited;
        // Map east is robot direction 3, map north robot direction 0.
        int wx = x0, wy = y0;
        for (int i = 0; i < mx - rob_x0; ++i) maze_double::step(wx, wy, 3 + h0);
        for (int i = 0; i < rob_x0 - mx; ++i) maze_double::step(wx, wy, 1 + h0);
        for (int i = 0; i < my - rob_y0; ++i) maze_double::step(wx, wy, 0 + h0);
        for (int i = 0; i < rob_y0 - my; ++i) maze_double::step(wx, wy, 2 + h0);
        ASSERT_TRUE(maze.inside(wx, wy)) << mx << ' ' << my;
        EXPECT_TRUE(w.visited()[wx][wy]) << wx << ' ' << wy;
        for (int r = 0; r < 4; ++r)
          EXPECT_EQ(maze_test::edge_flag(mx, my, r), maze.wall(wx, wy, r + h0) ? 1 : 0)
              << "map cell " << mx << ' ' << my << " side " << r;
      }
    }
    int reachable = 0;
    for (int x = 0; x < maze.width(); ++x)
      for (int y = 0; y < maze.height(); ++y) reachable += w.visited()[x][y] ? 1 : 0;
    EXPECT_EQ(visited, reachable);
    EXPECT_EQ(w.collisions(), 0);
    EXPECT_EQ(w.cell_x(), x0);
    EXPECT_EQ(w.cell_y(), y0);
  }
};

TEST_F(Explore, TwoByTwoExampleMakesTheSpecifiedMovesAndEndsFacingSouth) {
  auto& w = place(open_2x2, 0, 0, 0);
  explore();
  EXPECT_EQ(w.events(), (Events{"move 0", "turn -1", "move 3", "turn -1", "move 2", "turn 2",
                                "move 0", "turn 1", "move 1", "turn 1", "move 2"}));
  EXPECT_EQ(rob_dir, 2);
  EXPECT_EQ(rob_x, 0);
  EXPECT_EQ(rob_y, 0);
  EXPECT_EQ(mark, (std::vector<std::vector<int>>{{1, 1}, {1, 1}}));
  // The loop: (1, 0) sees (0, 0) open but visited, and the start's east branch is skipped.
  EXPECT_EQ(wall[1][0][1], 0);

  explore();  // facing south: nothing new, nothing driven
  EXPECT_EQ(w.events().size(), 11u);
  auto maze = maze_double::Maze::parse(open_2x2);
  expect_map_matches_world(*maze, 0, 0, 0);
}

TEST_F(Explore, DeadEndIsSensedAndLeftWithoutDrivingIntoIt) {
  auto& w = place(
      "o---o\n"
      "|   |\n"
      "o   o\n"
      "|   |\n"
      "o---o\n",
      0, 0, 0);
  explore();
  EXPECT_EQ(w.events(), (Events{"move 0", "turn 2", "move 2"}));
  // In the dead end: one set of readings, then straight back out.
  EXPECT_EQ(calls_named({"PSDGetRaw"}).size(), 3u + 3u + 3u * 2 * 17);
}

TEST_F(Explore, ReadingOfExactlyTheThresholdIsAWall) {
  struct Case {
    int reading;
    int open;
  };
  for (const Case c : {Case{240, 1}, Case{241, 0}, Case{-1, 1}}) {
    maze_test::reset_maze_state();
    place("o---o\n|   |\no---o\n", 0, 0, 0);
    maze_double::world().script_sensor(1, {c.reading});
    explore();
    EXPECT_EQ(map_size_y(), c.open == 1 ? 1 : 2) << c.reading;
    EXPECT_EQ(wall[0][1][0], c.open) << c.reading;
  }
}

TEST_F(Explore, LeftBranchIsSkippedWhenTheFrontBranchReachedItAlready) {
  // 2 x 2 open, start facing east in the south-west cell: front (east) first; its recursion
  // comes round through the north row, so the left branch (north) finds (0, 1) visited.
  auto& w = place(open_2x2, 0, 0, 3);
  explore();
  EXPECT_EQ(w.events(), (Events{"move 3", "turn 1", "move 0", "turn 1", "move 1", "turn 2",
                                "move 3", "turn -1", "move 2", "turn -1", "move 1"}));
  // Back in the start cell facing the robot's south; the north neighbour was never entered
  // from here.
  EXPECT_EQ(rob_dir, 2);
}

struct StartCase {
  const char* name;
  const char* file;  // a contest maze, or nullptr for the drawing below
  int x0, y0, heading;
  int map_x0, map_y0;  // the start cell in the final map
};

const char* const small_maze =
    "o---o---o---o\n"
    "|       |   |\n"
    "o   o---o   o\n"
    "|           |\n"
    "o   o   o---o\n"
    "|   |       |\n"
    "o---o---o---o\n";

class ExploreFrom : public Explore, public ::testing::WithParamInterface<StartCase> {};

TEST_P(ExploreFrom, MapsEveryReachableCellExactlyAndComesBack) {
  const StartCase c = GetParam();
  std::optional<maze_double::Maze> maze;
  if (c.file == nullptr) {
    maze = maze_double::Maze::parse(small_maze);
  } else {
    maze = maze_double::Maze::load(std::string(MAZE_SHARED_MAZES) + "/" + c.file);
    if (!maze) GTEST_SKIP() << "shared maze " << c.file << " not found";
  }
  ASSERT_TRUE(maze);
  maze_double::world().reset(*maze, c.x0, c.y0, c.heading);
  explore_both_ways();
  expect_map_matches_world(*maze, c.x0, c.y0, c.heading);
  // Growth west and south keeps the start cell and the robot's cell on the same cell.
  EXPECT_EQ(rob_x0, c.map_x0);
  EXPECT_EQ(rob_y0, c.map_y0);
  EXPECT_EQ(rob_x, rob_x0);
  EXPECT_EQ(rob_y, rob_y0);
}

INSTANTIATE_TEST_SUITE_P(Starts, ExploreFrom,
                         ::testing::Values(StartCase{"CornerFacingNorth", nullptr, 0, 0, 0, 0, 0},
                                           StartCase{"MiddleFacingNorth", nullptr, 1, 1, 0, 1, 1},
                                           StartCase{"MiddleFacingEast", nullptr, 1, 1, 3, 1, 1},
                                           StartCase{"MiddleFacingSouth", nullptr, 1, 1, 2, 1, 1},
                                           StartCase{"CornerFacingWest", nullptr, 2, 2, 1, 2, 0},
                                           StartCase{"Minimaze", "minimaze.txt", 0, 0, 0, 0, 0},
                                           StartCase{"Training10x5", "training-10x5-test1.txt", 0,
                                                     0, 0, 0, 0},
                                           StartCase{"ContestFromTheMiddleFacingWest",
                                                     "japan2015-ef.txt", 7, 7, 1, 7, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
