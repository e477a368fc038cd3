/*
 * Checks that the program's console output is read back into grids, walls, distances and moves.
 * Fixed sample texts go through parseProgramReport, and recordedWalls then lists the walls of the
 * parsed map. Each section carries its own completeness flag, so the tests look at that flag
 * before trusting the values. Other output mixed into the report must be skipped, and output cut
 * at any byte must not pass off a partial section as whole.
 */
#include "sim/report/program_report.h"

#include <gtest/gtest.h>

#include <string>

namespace sim {
namespace {

// The console reports of the two worked runs, as the program prints them.
const std::string kClosedCell =
    "访问数组打印：\n1\t\n\n"
    "地图打印：\n _  \n|_| \n\n"
    "请输入目标点的X,Y坐标值 用空格隔开并回车\n\n"
    "路径打印：\n0\t\n\n"
    "移动指令打印：\n\n\n";

// Rows are printed from north to south, so the last row is y = 0: the distance 0 at the lower left
// is cell (0, 0) and the 2 at the upper right is (1, 1).
const std::string kTwoByTwo =
    "访问数组打印：\n1\t1\t\n1\t1\t\n\n"
    "地图打印：\n _ _  \n|   | \n|_ _| \n\n"
    "请输入目标点的X,Y坐标值 用空格隔开并回车\n\n"
    "路径打印：\n1\t2\t\n0\t1\t\n\n"
    "移动指令打印：\n3 \n\n";

TEST(ProgramReport, ReadsTheClosedCell) {
  const ProgramReport r = parseProgramReport(kClosedCell);
  ASSERT_TRUE(r.visited.complete);
  EXPECT_EQ(r.visited.width, 1);
  EXPECT_EQ(r.visited.height, 1);
  EXPECT_EQ(r.visited.at(0, 0), 1);
  ASSERT_TRUE(r.walls.complete);
  EXPECT_EQ(r.walls.width, 1);
  EXPECT_EQ(r.walls.height, 1);
  EXPECT_TRUE(r.walls.south(0, 0));
  EXPECT_TRUE(r.walls.west(0, 0));
  EXPECT_TRUE(r.walls.south(0, 1));  // north edge
  EXPECT_TRUE(r.walls.west(1, 0));   // east edge
  EXPECT_EQ(recordedWalls(r.walls).size(), 4u);
  EXPECT_TRUE(r.has_prompt);
  ASSERT_TRUE(r.distances.complete);
  EXPECT_EQ(r.distances.at(0, 0), 0);
  EXPECT_TRUE(r.has_moves);
  EXPECT_TRUE(r.moves_complete);
  // An empty list that is complete differs from a missing section, which leaves has_moves false.
  EXPECT_TRUE(r.moves.empty());
}

TEST(ProgramReport, ReadsTheTwoByTwoRun) {
  const ProgramReport r = parseProgramReport(kTwoByTwo);
  ASSERT_TRUE(r.visited.complete);
  EXPECT_EQ(r.visited.values, (std::vector<int>{1, 1, 1, 1}));
  // The walls are expected in order of x, then y, with south before west. A map's north edge
  // appears as south walls at y = height and its east edge as west walls at x = width, which gives
  // eight outer walls here.
  ASSERT_TRUE(r.walls.complete);
  EXPECT_EQ(r.walls.width, 2);
  EXPECT_EQ(r.walls.height, 2);
  // Only the outer walls: south row, north row, west column, east column.
  EXPECT_EQ(recordedWalls(r.walls), (std::vector<RecordedWall>{{0, 0, Side::South},
                                                               {0, 0, Side::West},
                                                               {0, 1, Side::West},
                                                               {0, 2, Side::South},
                                                               {1, 0, Side::South},
                                                               {1, 2, Side::South},
                                                               {2, 0, Side::West},
                                                               {2, 1, Side::West}}));
  ASSERT_TRUE(r.distances.complete);
  EXPECT_EQ(r.distances.at(0, 0), 0);
  EXPECT_EQ(r.distances.at(1, 0), 1);
  EXPECT_EQ(r.distances.at(0, 1), 1);
  EXPECT_EQ(r.distances.at(1, 1), 2);
  EXPECT_EQ(r.moves, std::vector<int>{3});
  EXPECT_TRUE(r.moves_complete);
}

TEST(ProgramReport, SkipsOtherOutputAroundAndInsideTheReport) {
  const std::string output =
      "PID 100 20 1 20 -- F 10 DR 20\n"
      // A message printed without a newline runs into the label.
      "Invalid usb port number (1-4)访问数组打印：\n1\t-1\t\n\n"
      "地图打印：\n _ _  \nNo Motor Table\n|_|_| \n\n"
      "路径打印：\n0\t-1\t\n\n";
  const ProgramReport r = parseProgramReport(output);
  ASSERT_TRUE(r.visited.complete);
  EXPECT_EQ(r.visited.width, 2);
  EXPECT_EQ(r.visited.at(1, 0), -1);
  ASSERT_TRUE(r.walls.complete);
  // The stray message between the map's lines must not count as a row.
  EXPECT_EQ(r.walls.height, 1);
  EXPECT_TRUE(r.walls.west(1, 0));
  EXPECT_FALSE(r.has_prompt);
  EXPECT_EQ(r.distances.at(1, 0), -1);
  EXPECT_FALSE(r.has_moves);
}

// Every prefix of a report parses, and each section it calls complete is the whole one.
TEST(ProgramReport, AReportCutShortKeepsOnlyWholeSections) {
  const ProgramReport full = parseProgramReport(kTwoByTwo);
  // The full length is included as the last step. Cuts fall on bytes, so some land inside a
  // multi-byte character of a label.
  for (size_t n = 0; n <= kTwoByTwo.size(); ++n) {
    const ProgramReport r = parseProgramReport(std::string_view(kTwoByTwo).substr(0, n));
    if (r.visited.complete) {
      EXPECT_EQ(r.visited.values, full.visited.values) << n;
    }
    if (r.walls.complete) {
      EXPECT_EQ(r.walls.flags, full.walls.flags) << n;
    }
    if (r.distances.complete) {
      EXPECT_EQ(r.distances.values, full.distances.values) << n;
    }
    if (r.moves_complete) {
      EXPECT_EQ(r.moves, full.moves) << n;
    }
    if (n < kTwoByTwo.size()) {
      // The moves come last and count as complete only with the closing blank line, so losing even
      // the final newline must clear the flag.
      EXPECT_FALSE(r.moves_complete) << n;
    }
  }
  // Keeps three characters of the first wall row. The section is then known to have begun, but
  // none of its walls may be reported.
  const std::string cut = kTwoByTwo.substr(0, kTwoByTwo.find("|   |") + 3);
  const ProgramReport r = parseProgramReport(cut);
  EXPECT_TRUE(r.visited.complete);
  EXPECT_TRUE(r.has_walls);
  EXPECT_FALSE(r.walls.complete);
  EXPECT_TRUE(recordedWalls(r.walls).empty());
  EXPECT_FALSE(r.has_distances);
}

}  // namespace
}  // namespace sim
