#include "sim/report/report_walls.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace sim {
namespace {

using sim::Maze;
using sim::Side;

// The program's report around a wall drawing, as it prints it.
std::string reportWith(const std::string& drawing) {
  return "访问数组打印：\n1\t\n\n地图打印：\n" + drawing +
         "\n请输入目标点的X,Y坐标值 用空格隔开并回车\n";
}

Maze openMaze(int width, int height) {
  return Maze(width, height);
}

const std::string kOpenTwoByTwo = " _ _  \n|   | \n|_ _| \n";
// One cell wide and two long, as a robot sees a two-cell corridor along its heading.
const std::string kCorridorAlong = " _  \n| | \n|_| \n";

struct Case {
  const char* name;
  Maze maze;
  Side heading;
  std::string drawing;
  bool ok;
  const char* why;  // the start of the explanation when not ok
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

Maze withInnerWall() {
  Maze m = openMaze(2, 2);
  m.setWall({0, 0}, Side::East, true);
  return m;
}

class ReportWalls : public testing::TestWithParam<Case> {};

TEST_P(ReportWalls, HoldsExactlyWhenTheDrawingIsTheTrueMazeInTheProgramsFrame) {
  const Case& c = GetParam();
  const WallCheck check = checkReportWalls(c.maze, {0, 0}, c.heading, reportWith(c.drawing));
  EXPECT_EQ(check.ok, c.ok) << check.why;
  EXPECT_EQ(check.why.rfind(c.why, 0), 0u) << check.why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportWalls,
    testing::Values(
        Case{"OpenSquare", openMaze(2, 2), Side::North, kOpenTwoByTwo, true, ""},
        Case{"MissedInnerWall", withInnerWall(), Side::North, kOpenTwoByTwo, false,
             "1 wall edges differ, first the west edge of map position 1,0 open but a wall"},
        Case{"InventedInnerWall", openMaze(2, 2), Side::North, " _ _  \n|   | \n|_|_| \n", false,
             "1 wall edges differ, first the west edge of map position 1,0 drawn but open"},
        // An east-west corridor started facing east is a north-south one to the program.
        Case{"TurnedByTheStartHeading", openMaze(2, 1), Side::East, kCorridorAlong, true, ""},
        Case{"NotTurned", openMaze(2, 1), Side::North, kCorridorAlong, false,
             "map 1 x 2, reachable part 2 x 1"},
        Case{"NoDrawing", openMaze(2, 2), Side::North, "", false, "no complete wall drawing"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ReportWallsOutside, EdgesBetweenCellsTheRobotCannotReachMustBeOpen) {
  // The east column is walled off: its cells lie outside the program's map altogether, and
  // the edge along them is the reachable column's east wall.
  Maze m = openMaze(2, 2);
  m.setWall({0, 0}, Side::East, true);
  m.setWall({0, 1}, Side::East, true);
  EXPECT_TRUE(checkReportWalls(m, {0, 0}, Side::North, reportWith(kCorridorAlong)).ok);
  EXPECT_FALSE(checkReportWalls(m, {0, 0}, Side::North, reportWith(kOpenTwoByTwo)).ok);
}

}  // namespace
}  // namespace sim
