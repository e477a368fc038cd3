/*
 * Checks the conversion between true maze cells and the 1-based target coordinates typed for the
 * control program's own map. Tests build a ProgramFrame from a start cell, a start heading and the
 * visited cells, since these decide how the map is turned and where its corner lies. goalToTarget
 * and targetToGoal then take that frame and must undo each other inside the map. Hand-worked cases
 * pin the numbers, and a sweep over the four headings checks that no two cells share a target.
 */
#include "sim/launcher/goal_to_target.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace sim {
namespace {

// Both corners are included, so box(0, 0, 1, 1) gives four cells; x1 below x0 gives an empty list.
std::vector<Cell> box(int x0, int y0, int x1, int y1) {
  std::vector<Cell> cells;
  for (int x = x0; x <= x1; ++x) {
    for (int y = y0; y <= y1; ++y) cells.push_back({x, y});
  }
  return cells;
}

struct GoalCase {
  // Doubles as the suffix of the generated test's name, so it must be unique within the suite and
  // hold no spaces.
  const char* name;
  Cell start;
  Side heading;
  std::vector<Cell> visited;
  Cell goal;
  // Empty when goal lies outside the box spanned by visited; the conversion back is then skipped.
  std::optional<TypedTarget> typed;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GoalCase.
void PrintTo(const GoalCase& c, std::ostream* os) {
  *os << c.name;
}

class GoalToTarget : public ::testing::TestWithParam<GoalCase> {};

TEST_P(GoalToTarget, TypesTheProgramsMapCoordinates) {
  const GoalCase& c = GetParam();
  const auto frame = ProgramFrame::fromVisited(c.start, c.heading, c.visited);
  ASSERT_TRUE(frame);
  EXPECT_EQ(goalToTarget(*frame, c.goal), c.typed);
  if (c.typed) {
    EXPECT_EQ(targetToGoal(*frame, *c.typed), c.goal);
  }
}

// The "west" case in numbers: from (2, 0) facing west, goal (0, 1) is two cells ahead and one to
// the right. Nothing was visited to the left or behind, so the start is map (0, 0), the goal is
// map (1, 2), and adding one gives 2 3.
INSTANTIATE_TEST_SUITE_P(
    Headings, GoalToTarget,
    ::testing::Values(
        // The worked 2 x 2 run: the east cell is typed 2 1.
        GoalCase{"north_2x2", {0, 0}, Side::North, box(0, 0, 1, 1), {1, 0}, TypedTarget{2, 1}},
        // Facing east from the middle of 3 x 3: the map grew west and south of the start,
        // which sits at map (1, 1); true east is the map's north.
        GoalCase{"east_ahead", {1, 1}, Side::East, box(0, 0, 2, 2), {2, 1}, TypedTarget{2, 3}},
        GoalCase{
            "east_behind_right", {1, 1}, Side::East, box(0, 0, 2, 2), {0, 0}, TypedTarget{3, 1}},
        GoalCase{"south", {1, 1}, Side::South, box(0, 0, 1, 1), {0, 0}, TypedTarget{2, 2}},
        GoalCase{"south_right", {1, 1}, Side::South, box(0, 0, 1, 1), {0, 1}, TypedTarget{2, 1}},
        GoalCase{"west", {2, 0}, Side::West, box(0, 0, 2, 1), {0, 1}, TypedTarget{2, 3}},
        GoalCase{"north_grew_south",
                 {1, 1},
                 Side::North,
                 {{1, 1}, {1, 0}, {2, 1}},
                 {1, 0},
                 TypedTarget{1, 1}},
        GoalCase{"north_grew_south_east",
                 {1, 1},
                 Side::North,
                 {{1, 1}, {1, 0}, {2, 1}},
                 {2, 1},
                 TypedTarget{2, 2}},
        GoalCase{
            "north_grew_west", {2, 0}, Side::North, box(0, 0, 2, 0), {0, 0}, TypedTarget{1, 1}},
        // A cell inside the explored box that was never entered is still in the map.
        GoalCase{"unvisited_inside",
                 {0, 0},
                 Side::North,
                 {{0, 0}, {1, 0}, {1, 1}},
                 {0, 1},
                 TypedTarget{1, 2}},
        GoalCase{"outside_the_map", {0, 0}, Side::North, box(0, 0, 1, 1), {2, 0}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GoalToTarget, RoundTripsEveryCellForEveryHeading) {
  const auto visited = box(1, 2, 4, 3);
  for (Side h : {Side::North, Side::East, Side::South, Side::West}) {
    const auto frame = ProgramFrame::fromVisited({2, 3}, h, visited);
    ASSERT_TRUE(frame);
    // Turned a quarter, the 4 x 2 box is 2 x 4 in the program's map.
    const bool turned = h == Side::East || h == Side::West;
    EXPECT_EQ(frame->mapWidth(), turned ? 2 : 4);
    EXPECT_EQ(frame->mapHeight(), turned ? 4 : 2);
    std::vector<TypedTarget> seen;
    for (Cell c : visited) {
      const auto typed = goalToTarget(*frame, c);
      ASSERT_TRUE(typed) << c.x << "," << c.y;
      EXPECT_GE(typed->x, 1);
      EXPECT_GE(typed->y, 1);
      EXPECT_EQ(targetToGoal(*frame, *typed), c);
      // A round trip alone would not show which two cells collided; comparing with the earlier
      // targets does.
      for (const TypedTarget& t : seen) EXPECT_FALSE(t == *typed);
      seen.push_back(*typed);
    }
  }
}

// The map is 2 x 2, so 1 and 2 are the valid values on both axes; 0 and 3 are the nearest misses.
TEST(GoalToTarget, TargetsOutsideTheMapNameNoCell) {
  const auto frame = ProgramFrame::fromVisited({0, 0}, Side::North, box(0, 0, 1, 1));
  ASSERT_TRUE(frame);
  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr int kMax = std::numeric_limits<int>::max();
  // The extremes of int would overflow a 32-bit step from 1-based to 0-based.
  for (TypedTarget t : {TypedTarget{0, 1}, TypedTarget{1, 0}, TypedTarget{3, 1}, TypedTarget{1, 3},
                        TypedTarget{-5, 2}, TypedTarget{kMax, kMin}, TypedTarget{kMin, 1},
                        TypedTarget{1, kMin}, TypedTarget{kMax, kMax}}) {
    EXPECT_EQ(targetToGoal(*frame, t), std::nullopt) << t.x << " " << t.y;
  }
}

// The program's north is the start heading. Facing east turns the sides a quarter clockwise, north
// to east and west to north; facing south turns them by half.
TEST(GoalToTarget, MapSidesTurnWithTheStartHeading) {
  const auto east = ProgramFrame::fromVisited({0, 0}, Side::East, {{0, 0}});
  ASSERT_TRUE(east);
  EXPECT_EQ(east->toTrueSide(Side::North), Side::East);
  EXPECT_EQ(east->toTrueSide(Side::West), Side::North);
  EXPECT_EQ(east->toTrueSide(Side::South), Side::West);
  const auto south = ProgramFrame::fromVisited({0, 0}, Side::South, {{0, 0}});
  EXPECT_EQ(south->toTrueSide(Side::West), Side::East);
}

// No visited cells span no box, so there is no frame even though the start itself is given.
TEST(GoalToTarget, NothingVisitedGivesNoFrame) {
  EXPECT_FALSE(ProgramFrame::fromVisited({0, 0}, Side::North, {}));
}

}  // namespace
}  // namespace sim
