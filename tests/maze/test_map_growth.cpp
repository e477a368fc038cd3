// Recording sides, growing the map, and flattening it.
#include <gtest/gtest.h>

#include <string>

#include "maze/maze_func_array.h"
#include "maze/maze_func_explore.h"
#include "maze_state.h"
#include "wall_drawing.h"

namespace {

using maze_test::open_map;
using maze_test::recorded_walls_against;
using maze_test::reset_maze_state;

// Records sides of cells with maze_entry and checks how the global mark and wall grids grow, how
// the robot's coordinates shift with them, and how the grids flatten into plain arrays. An open
// side facing off the map adds a row or column, while a wall there is only recorded. Most results
// are compared with a drawing through recorded_walls_against, which answers with an empty string
// when map and drawing agree; one test checks that comparison itself. SetUp resets the shared
// grids so each test starts from a map of one cell, and the growth limit is tested in child
// processes because passing it ends the program.
class MapGrowth : public ::testing::Test {
 protected:
  void SetUp() override { reset_maze_state(); }
};

struct GrowthCase {
  int dir;             // as passed, not reduced
  int columns, rows;   // of mark afterwards
  int cell_x, cell_y;  // where the observed (and the robot's) cell is afterwards
  const char* map;     // the walls afterwards: the observed cell's three, nothing else
};

// North is up, so the cell added by the growth is the upper one, and the side just opened shows as
// a gap between the posts.
const char* const grown_north =
    "o   o\n"
    "\n"
    "o   o\n"
    "|   |\n"
    "o---o\n";
const char* const grown_west =
    "o   o---o\n"
    "        |\n"
    "o   o---o\n";
const char* const grown_south =
    "o---o\n"
    "|   |\n"
    "o   o\n"
    "\n"
    "o   o\n";
const char* const grown_east =
    "o---o   o\n"
    "|\n"
    "o---o   o\n";

class GrowthToward : public MapGrowth, public ::testing::WithParamInterface<GrowthCase> {};

// North and east growth append, so the observed cell stays at 0, 0. West and south growth insert
// at index 0, so the cell, the robot, its start and the recorded walls must all move up by one.
TEST_P(GrowthToward, KeepsGridsRectangularShiftsTheRobotAndKeepsFlagsOnTheirEdges) {
  const GrowthCase c = GetParam();
  // The remainder keeps the sign in C++: -1 % 4 is -1, and adding 4 before the second remainder
  // gives 3, east. Only the test uses d; maze_entry gets the raw value and must reduce it itself.
  const int d = ((c.dir % 4) + 4) % 4;
  // Walls on the three other sides first: none of them grows the map.
  for (int side = 0; side < 4; ++side)
    if (side != d) maze_entry(0, 0, side, 0);
  ASSERT_EQ(mark.size(), 1u);

  maze_entry(0, 0, c.dir, 1);

  ASSERT_EQ(static_cast<int>(mark.size()), c.columns);
  // A slot holds its cell's south and west edges, so the outermost north and east edges need one
  // extra row and column.
  ASSERT_EQ(static_cast<int>(wall.size()), c.columns + 1);
  for (const auto& column : mark) EXPECT_EQ(static_cast<int>(column.size()), c.rows);
  for (const auto& column : wall) EXPECT_EQ(static_cast<int>(column.size()), c.rows + 1);
  EXPECT_EQ(rob_x, c.cell_x);
  EXPECT_EQ(rob_x0, c.cell_x);
  EXPECT_EQ(rob_y, c.cell_y);
  EXPECT_EQ(rob_y0, c.cell_y);
  EXPECT_EQ(recorded_walls_against(c.map), "");
}

// The last two rows repeat east and west with directions outside 0 to 3: -1 stands for 3 and 5 for
// 1.
INSTANTIATE_TEST_SUITE_P(EachSide, GrowthToward,
                         ::testing::Values(GrowthCase{0, 1, 2, 0, 0, grown_north},
                                           GrowthCase{1, 2, 1, 1, 0, grown_west},
                                           GrowthCase{2, 1, 2, 0, 1, grown_south},
                                           GrowthCase{3, 2, 1, 0, 0, grown_east},
                                           GrowthCase{-1, 2, 1, 0, 0, grown_east},
                                           GrowthCase{5, 2, 1, 1, 0, grown_west}));

// A side first recorded as a wall (a failed reading) and then seen open grows the map; the
// wall it had on the map's edge moves with the cell and is cleared, on every side.
TEST_P(GrowthToward, WallOnTheEdgeThenSeenOpenIsCleared) {
  const GrowthCase c = GetParam();
  maze_entry(0, 0, c.dir, 0);
  maze_entry(0, 0, c.dir, 1);
  ASSERT_EQ(static_cast<int>(mark.size()), c.columns);
  for (size_t x = 0; x < wall.size(); ++x)
    for (size_t y = 0; y < wall[x].size(); ++y)
      EXPECT_EQ(wall[x][y], (std::array<int, 2>{0, 0})) << x << ' ' << y;
}

// A map one row or column short of the largest maze, with the robot on the edge toward d.
struct LimitCase {
  const char* name;
  int dir;
  int columns, rows;  // the largest maze's side along d, one short; 1 across
  int cell_x, cell_y;
  // Used as a regular expression on the child's stderr, hence the escaped parentheses in the
  // table.
  const char* message;  // when the map is already the largest maze along d
};

// gtest finds this overload by argument type and prints the case's name instead of the struct's
// raw bytes.
void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << c.name;
}

class GrowthLimit : public MapGrowth, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(GrowthLimit, GrowsToTheLargestMaze) {
  const LimitCase c = GetParam();
  open_map(c.columns, c.rows);
  maze_entry(c.cell_x, c.cell_y, c.dir, 1);
  // The side across is 1, so the product equals the grown side whichever direction grew.
  EXPECT_EQ(map_size_x() * map_size_y(), max_map_side);
}

// Starts with the map already full along the direction, so the opening asks for a 65th row or
// column. Called only inside EXPECT_EXIT, as the process is expected to end here.
void grow_past(const LimitCase& c) {
  reset_maze_state();
  const bool across = c.dir == 1 || c.dir == 3;
  open_map(c.columns + (across ? 1 : 0), c.rows + (across ? 0 : 1));
  // The table's cells fit a map one short, where the north or east edge is at 62; on the full map
  // that edge is at 63. West and south edges stay at 0.
  maze_entry(c.dir == 3 ? max_map_side - 1 : c.cell_x, c.dir == 0 ? max_map_side - 1 : c.cell_y,
             c.dir, 1);
}

TEST_P(GrowthLimit, PastItEndsTheRunNamingTheMap) {
  EXPECT_EXIT(grow_past(GetParam()), ::testing::ExitedWithCode(EXIT_map_overgrown),
              GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    EachSide, GrowthLimit,
    ::testing::Values(LimitCase{"North", 0, 1, max_map_side - 1, 0, max_map_side - 2,
                                "map grew to 1 x 65 cells, more than any maze \\(64 a side\\)"},
                      LimitCase{"West", 1, max_map_side - 1, 1, 0, 0, "map grew to 65 x 1 cells"},
                      LimitCase{"South", 2, 1, max_map_side - 1, 0, 0, "map grew to 1 x 65 cells"},
                      LimitCase{"East", 3, max_map_side - 1, 1, max_map_side - 2, 0,
                                "map grew to 65 x 1 cells"}),
    [](const auto& info) { return std::string(info.param.name); });

// Direction -1 is east, so the flag lands in wall[1][0][1], the west edge of a column that mark
// doesn't have.
TEST_F(MapGrowth, WallOnTheEdgeIsRecordedInTheExtraColumnWithoutGrowth) {
  maze_entry(0, 0, -1, 0);
  EXPECT_EQ(mark.size(), 1u);
  EXPECT_EQ(recorded_walls_against("o   o\n"
                                   "    |\n"
                                   "o   o\n"),
            "");
}

TEST_F(MapGrowth, SouthGrowthCarriesAWestWallAlong) {
  maze_entry(0, 0, 1, 0);
  ASSERT_EQ(recorded_walls_against("o   o\n"
                                   "|\n"
                                   "o   o\n"),
            "");
  // The new row goes in below, so the wall has to move from wall[0][0][1] to wall[0][1][1] to stay
  // beside the same cell.
  maze_entry(0, 0, 2, 1);
  EXPECT_EQ(rob_y, 1);
  EXPECT_EQ(rob_y0, 1);
  EXPECT_EQ(recorded_walls_against("o   o\n"
                                   "|\n"
                                   "o   o\n"
                                   "\n"
                                   "o   o\n"),
            "");
}

TEST_F(MapGrowth, NorthAndEastGrowthTurnTheOldExtraEdgesIntoInnerEdges) {
  // A wall recorded on the north edge of (0, 0) in a 1 x 2 map, then growth east from (0, 1):
  // the wall keeps being the edge between (0, 0) and (0, 1).
  maze_entry(0, 0, 0, 1);
  maze_entry(0, 0, 0, 0);
  maze_entry(0, 1, 3, 1);
  EXPECT_EQ(mark.size(), 2u);
  // The opening was seen from row 1, yet the new column must span both rows to keep the grid
  // rectangular.
  EXPECT_EQ(mark[1].size(), 2u);
  EXPECT_EQ(recorded_walls_against("o   o   o\n"
                                   "\n"
                                   "o---o   o\n"
                                   "\n"
                                   "o   o   o\n"),
            "");
}

// Growth depends on the neighbour being absent, not just on the side being open: cell (1, 0)
// already exists here.
TEST_F(MapGrowth, OpenSideTowardTheInsideNeverGrows) {
  open_map(2, 1);
  maze_entry(0, 0, 3, 1);
  EXPECT_EQ(mark.size(), 2u);
  EXPECT_EQ(recorded_walls_against("o   o   o\n"
                                   "\n"
                                   "o   o   o\n"),
            "");
}

TEST_F(MapGrowth, LaterObservationReplacesTheEarlierFlag) {
  // The east side of (0, 0) and the west side of (1, 0) are one edge.
  const char* const walled =
      "o   o   o\n"
      "    |\n"
      "o   o   o\n";
  const char* const open =
      "o   o   o\n"
      "\n"
      "o   o   o\n";
  // All three entries write wall[1][0][1], twice from its west side and once from its east, and
  // the last one wins.
  open_map(2, 1);
  maze_entry(0, 0, 3, 0);
  EXPECT_EQ(recorded_walls_against(walled), "");
  maze_entry(0, 0, 3, 1);
  EXPECT_EQ(recorded_walls_against(open), "");
  maze_entry(1, 0, 1, 0);
  EXPECT_EQ(recorded_walls_against(walled), "");
}

// The oracle itself: an empty answer must mean the map agrees with the drawing.
TEST_F(MapGrowth, DrawingOracleNamesEveryEdgeTheMapHoldsOtherwise) {
  open_map(1, 1);
  // In a map of one cell this is the south edge of a cell beyond both the north and east sides.
  wall[1][1][0] = 1;  // a slot no drawing shows
  EXPECT_EQ(recorded_walls_against("o---o\n"
                                   "|   |\n"
                                   "o   o\n"),
            "wall[0][0][1] (line 2, column 1): drawn 1, recorded 0\n"
            "wall[0][1][0] (line 1, column 3): drawn 1, recorded 0\n"
            "wall[1][0][1] (line 2, column 5): drawn 1, recorded 0\n"
            "wall[1][1][0] (shown nowhere): drawn 0, recorded 1\n");
  // Two by one cells would need 3 x 2 slots; on a size mismatch the answer is that one line, with
  // no edges compared.
  EXPECT_EQ(recorded_walls_against("o   o   o\n\no   o   o\n"),
            "the map holds 2 x 2 edge slots, the drawing shows 2 x 1 cells\n");
}

TEST_F(MapGrowth, EmptyGridsAreReportedAndLeftAlone) {
  testing::internal::CaptureStdout();
  std::vector<std::vector<int>>().swap(mark);  // empty, its storage given back
  maze_entry(0, 0, 1, 1);
  maze_entry(0, 0, 0, 1);  // the edge test toward north reads the map's height
  wall.clear();
  mark.assign(1, std::vector<int>(1, 0));
  maze_entry(0, 0, 0, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "error: mark or wall empty\nerror: mark or wall empty\nerror: mark or wall empty\n");
  EXPECT_TRUE(wall.empty());
  EXPECT_EQ(rob_x, 0);
}

TEST_F(MapGrowth, FlatteningCopiesEveryCellAndEveryEdgeIncludingTheExtraOnes) {
  open_map(2, 3);
  mark[1][2] = 1;
  mark[0][1] = 1;
  wall[2][3] = {1, 1};  // the never-written corner is copied as well
  wall[1][2][1] = 1;
  // Filling with 7, a value no flag has, exposes any element the copy leaves out.
  std::vector<int> copy_mark(6, 7), copy_wall(3 * 4 * 2, 7);
  array_copy_mark(2, 3, copy_mark.data());
  array_copy_wall(2, 3, copy_wall.data());
  // Cells are laid out column by column, x * rows + y: mark[0][1] lands at 1 and mark[1][2] at 1 *
  // 3 + 2 = 5.
  EXPECT_EQ(copy_mark, (std::vector<int>{0, 1, 0, 0, 0, 1}));
  for (int x = 0; x <= 2; ++x)
    for (int y = 0; y <= 3; ++y)
      for (int k = 0; k < 2; ++k)
        EXPECT_EQ(copy_wall[(x * 4 + y) * 2 + k], wall[x][y][k]) << x << ' ' << y << ' ' << k;
  // The far corner's second flag is the last of the 24 values, at (2 * 4 + 3) * 2 + 1 = 23.
  EXPECT_EQ(copy_wall[(2 * 4 + 3) * 2 + 1], 1);
}

TEST_F(MapGrowth, OneCellMapFlattensToEightWallValues) {
  wall[1][1] = {1, 1};
  // The ninth element is a guard: 2 x 2 slots of two flags fill eight, and the 7 must survive.
  std::vector<int> copy_wall(9, 7);
  array_copy_wall(1, 1, copy_wall.data());
  EXPECT_EQ(copy_wall, (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 1, 7}));
}

TEST_F(MapGrowth, NegativeOneFillsExactlyTheGivenSize) {
  std::vector<int> arr{5, 5, 5};
  // A size of zero must write nothing, not even the first element.
  array_negative_one(0, arr.data());
  EXPECT_EQ(arr, (std::vector<int>{5, 5, 5}));
  array_negative_one(2, arr.data());
  EXPECT_EQ(arr, (std::vector<int>{-1, -1, 5}));
}

}  // namespace
