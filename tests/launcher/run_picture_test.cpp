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
    Cell c = s.cell;
    Side side = s.side;
    if (side == Side::North || side == Side::East) {
      c = neighbour(c, side);
      side = opposite(side);
    }
    out.insert({c.x, c.y, static_cast<int>(side)});
  }
  return out;
}

std::vector<CellSide> trueWalls(const Maze& m) {
  std::vector<CellSide> out;
  for (int x = 0; x < m.width(); ++x) {
    for (int y = 0; y < m.height(); ++y) {
      for (Side s : kSides) {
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
  const Maze open(2, 2);
  const std::vector<Cell> all = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  const std::pair<Cell, Side> starts[] = {
      {{0, 0}, Side::North}, {{0, 1}, Side::East}, {{1, 1}, Side::South}, {{1, 0}, Side::West}};
  for (const auto& [start, heading] : starts) {
    const auto frame = ProgramFrame::fromVisited(start, heading, all);
    ASSERT_TRUE(frame);
    EXPECT_EQ(edges(recordedWallsInTrueFrame(drawing, *frame)), edges(trueWalls(open)))
        << sideLetter(heading);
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
  p.heading = Side::East;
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
