#include "sim/report/run_picture.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include <set>

#include "sim/run/sim_config.h"
#include "sim/run/trace_writer.h"

namespace sim {
namespace {

// One name per physical edge: the south or west side of some cell.
std::set<std::tuple<int, int, int>> edges(const std::vector<CellSide>& sides) {
  std::set<std::tuple<int, int, int>> out;
  for (CellSide s : sides) {
    GridCell c = s.cell;
    Compass side = s.side;
    if (side == Compass::N || side == Compass::E) {
      c = neighbour(c, side);
      side = turnedClockwise(side, 2);
    }
    out.insert({c.x, c.y, static_cast<int>(side)});
  }
  return out;
}

std::vector<CellSide> trueWalls(const MazeWalls& m) {
  std::vector<CellSide> out;
  for (int x = 0; x < m.width; ++x) {
    for (int y = 0; y < m.height; ++y) {
      for (Compass s : {Compass::N, Compass::E, Compass::S, Compass::W}) {
        if (m.wall({x, y}, s)) out.push_back({{x, y}, s});
      }
    }
  }
  return out;
}

TEST(RunPicture, RecordedWallsLandOnTheTrueEdgesForEveryHeading) {
  // Only the outer walls of 2 x 2: the program draws the same picture whatever way it started.
  const std::string report = "地图打印：\n _ _  \n|   | \n|_ _| \n\n";
  const WallDrawing drawing = parseProgramReport(report).walls;
  ASSERT_TRUE(drawing.complete);
  MazeWalls open = MazeWalls::closedGrid(2, 2);
  open.setWall({0, 0}, Compass::E, false);
  open.setWall({0, 1}, Compass::E, false);
  open.setWall({0, 0}, Compass::N, false);
  open.setWall({1, 0}, Compass::N, false);
  const std::vector<GridCell> all = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  const std::pair<GridCell, Compass> starts[] = {
      {{0, 0}, Compass::N}, {{0, 1}, Compass::E}, {{1, 1}, Compass::S}, {{1, 0}, Compass::W}};
  for (const auto& [start, heading] : starts) {
    const auto frame = ProgramFrame::fromVisited(start, heading, all);
    ASSERT_TRUE(frame);
    EXPECT_EQ(edges(recordedWallsInTrueFrame(drawing, *frame)), edges(trueWalls(open)))
        << compassLetter(heading);
  }
}

TEST(RunPicture, OdometryStartsAtTheTruePoseAlongTheStartHeading) {
  const auto path =
      std::filesystem::temp_directory_path() / ("picture_trace_" + std::to_string(getpid()));
  {
    TraceWriter w(path.string());
    w.write({0, 90, 270, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    w.write({10000000, 100, 270, 0, 100, 20, 0, 16, 15, 0, 0, 0});
  }
  RunPicture p;
  p.heading = Compass::E;
  readPathsFromTrace(path.string(), p);
  std::filesystem::remove(path);
  ASSERT_EQ(p.true_path.size(), 2u);
  ASSERT_EQ(p.odometry_path.size(), 2u);
  EXPECT_DOUBLE_EQ(p.true_path[1].x_mm, 100);
  EXPECT_NEAR(p.odometry_path[0].x_mm, 90, 1e-9);
  EXPECT_NEAR(p.odometry_path[0].y_mm, 270, 1e-9);
  // Facing east, 100 mm ahead and 20 mm to the left is 100 east and 20 north.
  EXPECT_NEAR(p.odometry_path[1].x_mm, 190, 1e-9);
  EXPECT_NEAR(p.odometry_path[1].y_mm, 290, 1e-9);

  RunPicture none;
  readPathsFromTrace("/nonexistent/trace.tsv", none);
  EXPECT_TRUE(none.true_path.empty());
}

}  // namespace
}  // namespace sim
