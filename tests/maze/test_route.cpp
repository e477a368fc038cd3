// Flood fill, route building and route driving on flattened maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "maze/maze_func_array.h"
#include "maze/maze_func_flood.h"
#include "maze/maze_func_path.h"
#include "world_fixture.h"

namespace {

using Ints = std::vector<int>;

class Route : public maze_test::WorldTest {
 protected:
  // An open size_x x size_y map, flattened; walls are added to copy_wall afterwards.
  void open(int size_x, int size_y) {
    maze_test::open_map(size_x, size_y);
    size_x_ = size_x;
    size_y_ = size_y;
    copy_wall_.assign((size_x + 1) * (size_y + 1) * 2, 0);
    array_copy_wall(size_x, size_y, copy_wall_.data());
  }
  void wall_east_of(int x, int y) { copy_wall_[((x + 1) * (size_y_ + 1) + y) * 2 + 1] = 1; }
  void wall_north_of(int x, int y) { copy_wall_[(x * (size_y_ + 1) + y + 1) * 2] = 1; }

  // Floods from (x0, y0) toward the 1-based target and returns the distance map.
  Ints flood_from(int x0, int y0, int tx, int ty) {
    rob_x0 = x0;
    rob_y0 = y0;
    target_x = tx;
    target_y = ty;
    Ints map(size_x_ * size_y_, 0);
    array_negative_one(size_x_ * size_y_, map.data());
    flood(map.data(), copy_wall_.data());
    return map;
  }
  Ints route(const Ints& map, int tx, int ty) {
    const int len = map[(tx - 1) * size_y_ + (ty - 1)];
    Ints path(len > 0 ? len : 0, 0);
    build_path(tx - 1, ty - 1, len, path.data(), map.data(), copy_wall_.data());
    return path;
  }
  int at(const Ints& map, int x, int y) const { return map[x * size_y_ + y]; }

  int size_x_ = 0, size_y_ = 0;
  Ints copy_wall_;
};

TEST_F(Route, OneRowGivesDistancesAndTwoMovesEast) {
  open(3, 1);
  const Ints map = flood_from(0, 0, 3, 1);
  EXPECT_EQ(map, (Ints{0, 1, 2}));
  EXPECT_EQ(route(map, 3, 1), (Ints{3, 3}));
}

TEST_F(Route, WestNeighbourIsPreferredOverSouth) {
  open(2, 2);
  const Ints map = flood_from(0, 0, 2, 2);
  ASSERT_EQ(at(map, 0, 1), 1);
  ASSERT_EQ(at(map, 1, 0), 1);
  // Into (1, 1) from the west (a move east), into (0, 1) from the south (a move north).
  EXPECT_EQ(route(map, 2, 2), (Ints{0, 3}));
}

TEST_F(Route, EarlyStopLeavesCloserCellsUnlabelled) {
  open(4, 6);
  const Ints map = flood_from(0, 5, 4, 6);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(at(map, x, 5), x);
    EXPECT_EQ(at(map, x, 4), x + 1);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(at(map, x, y), -1) << x << ' ' << y;
  }
  EXPECT_EQ(route(map, 4, 6), (Ints{3, 3, 3}));
}

TEST_F(Route, DistancesFollowRecordedWallsLikeABreadthFirstSearch) {
  // A 3 x 3 spiral: walls force the way round to (0, 1), 7 moves from the start.
  open(3, 3);
  wall_north_of(0, 0);
  wall_north_of(1, 0);
  wall_east_of(1, 1);
  wall_north_of(1, 1);
  const Ints map = flood_from(0, 0, 1, 2);
  EXPECT_EQ(at(map, 2, 0), 2);
  EXPECT_EQ(at(map, 2, 2), 4);
  EXPECT_EQ(at(map, 0, 1), 7);
  // Labelled only in a later pass, which the early stop never runs.
  EXPECT_EQ(at(map, 1, 1), -1);
  EXPECT_EQ(route(map, 1, 2), (Ints{3, 3, 0, 0, 1, 1, 2}));
}

TEST_F(Route, RouteNeverCrossesARecordedWall) {
  // (1, 1) is 2 moves away both through (0, 1) and through (1, 0), but a wall stands between
  // (0, 1) and (1, 1): the step back from the target must not take the preferred west
  // neighbour across it.
  open(2, 2);
  wall_east_of(0, 1);
  const Ints map = flood_from(0, 0, 2, 2);
  ASSERT_EQ(map, (Ints{0, 1, 1, 2}));
  EXPECT_EQ(route(map, 2, 2), (Ints{3, 0}));
}

// A 4 x 4 spiral walled so that most of its 15 moves lead west or south, against the sweep's
// order: each of those needs a pass of its own, 10 passes in all, more than the map's width
// and height together. The limit of size_x x size_y passes lets the target be reached.
TEST_F(Route, WindingRouteNeedsMorePassesThanTheMapHasRowsAndColumns) {
  open(4, 4);
  const std::vector<std::array<int, 2>> spiral = {{3, 3}, {2, 3}, {1, 3}, {0, 3}, {0, 2}, {0, 1},
                                                  {0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2},
                                                  {2, 2}, {1, 2}, {1, 1}, {2, 1}};
  // Every inner edge walled, then the spiral's own edges opened.
  for (int x = 0; x < 4; ++x) {
    for (int y = 0; y < 4; ++y) {
      if (x < 3) wall_east_of(x, y);
      if (y < 3) wall_north_of(x, y);
    }
  }
  for (size_t k = 1; k < spiral.size(); ++k) {
    const auto [ax, ay] = spiral[k - 1];
    const auto [bx, by] = spiral[k];
    if (ay == by) copy_wall_[((std::max(ax, bx)) * 5 + ay) * 2 + 1] = 0;
    if (ax == bx) copy_wall_[(ax * 5 + std::max(ay, by)) * 2] = 0;
  }
  const Ints map = flood_from(3, 3, 3, 2);
  for (size_t k = 0; k < spiral.size(); ++k)
    EXPECT_EQ(at(map, spiral[k][0], spiral[k][1]), static_cast<int>(k)) << k;
  EXPECT_EQ(route(map, 3, 2), (Ints{1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 1, 1, 2, 3}));
}

TEST_F(Route, UnreachableTargetKeepsMinusOneAndGivesNoMovesAndNoMotion) {
  open(2, 1);
  wall_east_of(0, 0);
  auto& w = place("o---o\n|   |\no---o\n", 0, 0, 0);
  const Ints map = flood_from(0, 0, 2, 1);
  EXPECT_EQ(map, (Ints{0, -1}));
  testing::internal::CaptureStdout();
  const Ints path = route(map, 2, 1);
  drive_path(-1, path.data());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(path.empty());
  EXPECT_TRUE(w.calls().empty());
}

TEST_F(Route, StartAsTargetLabelsOnePassAndNeedsNoMove) {
  open(2, 2);
  const Ints map = flood_from(0, 0, 1, 1);
  EXPECT_EQ(map, (Ints{0, 1, 1, 2}));
  EXPECT_TRUE(route(map, 1, 1).empty());
}

TEST_F(Route, StepWithoutALowerNeighbourShowsErrorAndKeepsGoing) {
  open(2, 1);
  Ints map{5, 2};  // (1, 0) claims 2 moves but no neighbour holds 1
  Ints path(2, 0);
  testing::internal::CaptureStdout();
  build_path(1, 0, 2, path.data(), map.data(), copy_wall_.data());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERRORERROR");
  EXPECT_EQ(path, (Ints{0, 0}));
}

TEST_F(Route, DrivePathMakesOneCellMovePerEntryInOrder) {
  auto& w = place(
      "o---o---o\n"
      "|       |\n"
      "o   o   o\n"
      "|       |\n"
      "o---o---o\n",
      0, 0, 0);
  const Ints path{3, 0, 1};
  drive_path(3, path.data());
  EXPECT_EQ(w.events(), (std::vector<std::string>{"turn -1", "move 3", "turn 1", "move 0", "turn 1",
                                                  "move 1"}));
  EXPECT_EQ(rob_x, 0);
  EXPECT_EQ(rob_y, 1);
  EXPECT_EQ(rob_dir, 1);
}

}  // namespace
