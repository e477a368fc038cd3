#include "sim/report/report_walls.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace sim {
namespace {

using sim::Compass;
using sim::MazeWalls;

// The program's report around a wall drawing, as it prints it.
std::string reportWith(const std::string& drawing) {
  return "访问数组打印：\n1\t\n\n地图打印：\n" + drawing +
         "\n请输入目标点的X,Y坐标值 用空格隔开并回车\n";
}

MazeWalls openMaze(int width, int height) {
  MazeWalls m = MazeWalls::closedGrid(width, height);
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      if (x + 1 < width) m.setWall({x, y}, Compass::E, false);
      if (y + 1 < height) m.setWall({x, y}, Compass::N, false);
    }
  }
  return m;
}

const std::string kOpenTwoByTwo = " _ _  \n|   | \n|_ _| \n";
// One cell wide and two long, as a robot sees a two-cell corridor along its heading.
const std::string kCorridorAlong = " _  \n| | \n|_| \n";

struct Case {
  const char* name;
  MazeWalls maze;
  Compass heading;
  std::string drawing;
  bool ok;
  const char* why;  // the start of the explanation when not ok
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

MazeWalls withInnerWall() {
  MazeWalls m = openMaze(2, 2);
  m.setWall({0, 0}, Compass::E, true);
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
        Case{"OpenSquare", openMaze(2, 2), Compass::N, kOpenTwoByTwo, true, ""},
        Case{"MissedInnerWall", withInnerWall(), Compass::N, kOpenTwoByTwo, false,
             "1 wall edges differ, first the west edge of map position 1,0 open but a wall"},
        Case{"InventedInnerWall", openMaze(2, 2), Compass::N, " _ _  \n|   | \n|_|_| \n", false,
             "1 wall edges differ, first the west edge of map position 1,0 drawn but open"},
        // An east-west corridor started facing east is a north-south one to the program.
        Case{"TurnedByTheStartHeading", openMaze(2, 1), Compass::E, kCorridorAlong, true, ""},
        Case{"NotTurned", openMaze(2, 1), Compass::N, kCorridorAlong, false,
             "map 1 x 2, reachable part 2 x 1"},
        Case{"NoDrawing", openMaze(2, 2), Compass::N, "", false, "no complete wall drawing"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ReportWallsOutside, EdgesBetweenCellsTheRobotCannotReachMustBeOpen) {
  // The east column is walled off: its cells lie outside the program's map altogether, and
  // the edge along them is the reachable column's east wall.
  MazeWalls m = openMaze(2, 2);
  m.setWall({0, 0}, Compass::E, true);
  m.setWall({0, 1}, Compass::E, true);
  EXPECT_TRUE(checkReportWalls(m, {0, 0}, Compass::N, reportWith(kCorridorAlong)).ok);
  EXPECT_FALSE(checkReportWalls(m, {0, 0}, Compass::N, reportWith(kOpenTwoByTwo)).ok);
}

}  // namespace
}  // namespace sim
