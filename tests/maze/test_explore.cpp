// Depth-first exploration with the kinematic double: the moves it makes and the map it keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "contest_mazes.h"
#include "maze/maze_func_array.h"
#include "maze/maze_func_explore.h"
#include "maze/maze_func_flood.h"
#include "maze/maze_func_turn.h"
#include "maze_state.h"
#include "wall_drawing.h"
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
  // The recorded walls are those of `expected`, a drawing in the robot's own frame (its north
  // the heading it started with); the visited cells are the world's reachable cells, found
  // through that frame from the world's start cell (x0, y0).
  void expect_map_matches_world(const maze_double::Maze& maze, int x0, int y0, int h0,
                                const std::string& expected) {
    EXPECT_EQ(maze_test::recorded_walls_against(expected), "") << "expected map:\n" << expected;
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
  explore();  // facing south: nothing new, nothing driven
  EXPECT_EQ(w.events().size(), 11u);
  // The loop: (1, 0) sees (0, 0) open but visited, so the edge between them stays open and
  // the start's east branch is skipped.
  auto maze = maze_double::Maze::parse(open_2x2);
  expect_map_matches_world(*maze, 0, 0, 0, open_2x2);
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
    const char* map;  // what the robot records in a closed 1 x 1 world
  };
  const char* const walled_in =
      "o---o\n"
      "|   |\n"
      "o   o\n";
  // Open: the map grows north; the world's wall stops the robot at once, and it records that
  // wall and the sides as those of the cell it believes it entered.
  const char* const grown_north =
      "o---o\n"
      "|   |\n"
      "o   o\n"
      "|   |\n"
      "o   o\n";
  for (const Case c : {Case{240, walled_in}, Case{241, grown_north}, Case{-1, walled_in}}) {
    maze_test::reset_maze_state();
    place("o---o\n|   |\no---o\n", 0, 0, 0);
    maze_double::world().script_sensor(1, {c.reading});
    explore();
    EXPECT_EQ(maze_test::recorded_walls_against(c.map), "") << c.reading;
  }
}

// The robot starts in the east cell of a 2 x 1 corridor facing north, and its west (left)
// reading fails: a wall is recorded on the start cell's west edge. Facing south, the west
// side (now its right) reads open: the map grows west and that same edge, one column on,
// must be cleared, or the route to the west cell is cut off.
TEST_F(Explore, WestSideFirstFailedThenOpenClearsItsWallAcrossTheGrowth) {
  auto& w = place(
      "o---o---o\n"
      "|       |\n"
      "o---o---o\n",
      1, 0, 0);
  w.script_sensor(2, {-1});
  explore_both_ways();
  ASSERT_EQ(map_size_x(), 2);
  EXPECT_EQ(rob_x0, 1);
  EXPECT_EQ(maze_test::recorded_walls_against("o---o---o\n"
                                              "|       |\n"
                                              "o---o---o\n"),
            "");

  std::vector<int> copy_wall(3 * 2 * 2, 0), map(2, 0);
  array_copy_wall(2, 1, copy_wall.data());
  array_negative_one(2, map.data());
  target_x = 1;
  target_y = 1;
  flood(map.data(), copy_wall.data());
  EXPECT_EQ(map, (std::vector<int>{1, 0}));
}

// Round a ring the robot comes to (1, 1) facing west with the start cell, visited, ahead
// and the unvisited (1, 0) on its left: the open side ahead is recorded but not entered.
TEST_F(Explore, OpenSideAheadIntoAVisitedCellIsNotEntered) {
  const char* const ring =
      "o---o---o---o\n"
      "|           |\n"
      "o   o---o   o\n"
      "|           |\n"
      "o---o   o---o\n"
      "|   |   |   |\n"
      "o---o---o---o\n";
  auto& w = place(ring, 0, 1, 0);
  explore_both_ways();
  int moves = 0;
  for (const auto& e : w.events()) moves += e.rfind("move", 0) == 0;
  // Out and back along each of the 6 edges that reach the 7 cells, nothing more.
  EXPECT_EQ(moves, 12);
  EXPECT_EQ(w.collisions(), 0);
  EXPECT_EQ(w.cell_x(), 0);
  EXPECT_EQ(w.cell_y(), 1);
}

// One side of the robot's cell (1, 1) in a 3 x 3 map, the other three walled.
struct SideCase {
  const char* name;
  bool wall;       // a wall recorded on the side
  bool visited;    // the neighbour there visited
  bool on_edge;    // the robot instead in the map's edge cell on that side
  bool blocked;    // check_mark's view of that side
  bool unvisited;  // unmarked's answer for that side
};

void PrintTo(const SideCase& c, std::ostream* os) {
  *os << c.name;
}

class ExploreSides : public ::testing::TestWithParam<std::tuple<int, SideCase>> {
 protected:
  void SetUp() override { maze_test::reset_maze_state(); }
};

TEST_P(ExploreSides, JudgeTheSideByBoundThenWallThenVisitedFlag) {
  const auto [d, c] = GetParam();
  maze_test::open_map(3, 3);
  int x = 1, y = 1;
  if (c.on_edge) maze_double::step(x, y, d);
  rob_x = x;
  rob_y = y;
  mark[x][y] = 1;
  // Walls on the three other sides; maze_entry writes each on its own slot.
  for (int side = 0; side < 4; ++side)
    if (side != d) maze_entry(x, y, side, 0);
  if (c.wall) maze_entry(x, y, d, 0);
  if (c.visited) {
    int nx = x, ny = y;
    maze_double::step(nx, ny, d);
    mark[nx][ny] = 1;
  }
  ASSERT_EQ(map_size_x(), 3);
  EXPECT_EQ(check_mark(), c.blocked);
  EXPECT_EQ(unmarked(x, y, d), c.unvisited);
  // Given as d + 4 or d - 4, the same side.
  EXPECT_EQ(unmarked(x, y, d + 4), c.unvisited);
  EXPECT_EQ(unmarked(x, y, d - 4), c.unvisited);
}

INSTANTIATE_TEST_SUITE_P(
    EachSide, ExploreSides,
    ::testing::Combine(::testing::Values(0, 1, 2, 3),
                       ::testing::Values(SideCase{"Open", false, false, false, false, true},
                                         SideCase{"Walled", true, false, false, true, true},
                                         SideCase{"Visited", false, true, false, true, false},
                                         SideCase{"OnTheEdge", false, false, true, true, false})),
    [](const auto& info) {
      return std::string("Side") + std::to_string(std::get<0>(info.param)) +
             std::get<1>(info.param).name;
    });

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
  const char* map;     // the map the robot records of the drawing below, in its own frame
};

const char* const small_maze =
    "o---o---o---o\n"
    "|       |   |\n"
    "o   o---o   o\n"
    "|           |\n"
    "o   o   o---o\n"
    "|   |       |\n"
    "o---o---o---o\n";

// small_maze as the robot maps it when it starts facing west, south or east: the world's
// west, south or east side is the map's north.
const char* const small_maze_west_up =
    "o---o---o---o\n"
    "|           |\n"
    "o---o   o   o\n"
    "|       |   |\n"
    "o   o   o---o\n"
    "|   |       |\n"
    "o---o---o---o\n";
const char* const small_maze_south_up =
    "o---o---o---o\n"
    "|       |   |\n"
    "o---o   o   o\n"
    "|           |\n"
    "o   o---o   o\n"
    "|   |       |\n"
    "o---o---o---o\n";
const char* const small_maze_east_up =
    "o---o---o---o\n"
    "|       |   |\n"
    "o---o   o   o\n"
    "|   |       |\n"
    "o   o   o---o\n"
    "|           |\n"
    "o---o---o---o\n";

std::string text_of(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A contest maze as the robot maps it: the part it reached, turned so its heading is up.
std::string reached_part(const std::string& drawing, const maze_double::Maze& maze, int heading) {
  const auto& visited = maze_double::world().visited();
  int x0 = maze.width(), y0 = maze.height(), x1 = -1, y1 = -1;
  for (int x = 0; x < maze.width(); ++x) {
    for (int y = 0; y < maze.height(); ++y) {
      if (!visited[x][y]) continue;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  }
  return maze_test::turned_clockwise(maze_test::cropped(drawing, x0, y0, x1, y1), heading);
}

class ExploreFrom : public Explore, public ::testing::WithParamInterface<StartCase> {};

TEST_P(ExploreFrom, MapsEveryReachableCellExactlyAndComesBack) {
  const StartCase c = GetParam();
  std::string drawing = small_maze;
  if (c.file != nullptr) {
    const std::string path = contest_mazes::file(c.file);
    SKIP_WITHOUT_CONTEST_MAZE(path);
    drawing = text_of(path);
  }
  const std::optional<maze_double::Maze> maze = maze_double::Maze::parse(drawing);
  ASSERT_TRUE(maze);
  maze_double::world().reset(*maze, c.x0, c.y0, c.heading);
  explore_both_ways();
  const std::string expected = c.map != nullptr ? c.map : reached_part(drawing, *maze, c.heading);
  expect_map_matches_world(*maze, c.x0, c.y0, c.heading, expected);
  // Growth west and south keeps the start cell and the robot's cell on the same cell.
  EXPECT_EQ(rob_x0, c.map_x0);
  EXPECT_EQ(rob_y0, c.map_y0);
  EXPECT_EQ(rob_x, rob_x0);
  EXPECT_EQ(rob_y, rob_y0);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, ExploreFrom,
    ::testing::Values(StartCase{"CornerFacingNorth", nullptr, 0, 0, 0, 0, 0, small_maze},
                      StartCase{"MiddleFacingNorth", nullptr, 1, 1, 0, 1, 1, small_maze},
                      StartCase{"MiddleFacingEast", nullptr, 1, 1, 3, 1, 1, small_maze_east_up},
                      StartCase{"MiddleFacingSouth", nullptr, 1, 1, 2, 1, 1, small_maze_south_up},
                      StartCase{"CornerFacingWest", nullptr, 2, 2, 1, 2, 0, small_maze_west_up},
                      StartCase{"Minimaze", "minimaze.txt", 0, 0, 0, 0, 0, nullptr},
                      StartCase{"Training10x5", "training-10x5-test1.txt", 0, 0, 0, 0, 0, nullptr},
                      StartCase{"ContestFromTheMiddleFacingWest", "japan2015-ef.txt", 7, 7, 1, 7, 8,
                                nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
