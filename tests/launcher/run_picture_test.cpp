#include "sim/report/run_picture.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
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

// A trace of rows, written for a test; the path is removed with the helper.
class ScratchTrace {
 public:
  explicit ScratchTrace(const std::vector<TraceRow>& rows)
      : path_(std::filesystem::temp_directory_path() /
              ("picture_trace_" + std::to_string(getpid()) + ".csv")) {
    auto w = TraceWriter::open(path_.string());
    EXPECT_TRUE(w);
    for (const TraceRow& r : rows) (*w)->write(r);
  }
  ~ScratchTrace() { std::filesystem::remove(path_); }
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

TraceRow at(int64_t ms, double x, double y, double heading, RunPhase phase) {
  TraceRow r;
  r.time_ns = ms * 1'000'000;
  r.true_x_mm = x;
  r.true_y_mm = y;
  r.true_heading_deg = heading;
  r.phase = phase;
  return r;
}

TEST(TracedRun, SplitsThePathByPhaseAndKeepsTheEventsMarks) {
  std::vector<TraceRow> rows = {
      at(0, 90, 90, 0, RunPhase::Explore1), at(10, 100, 90, 0, RunPhase::Explore1),
      at(20, 110, 90, 0, RunPhase::Explore2), at(30, 120, 90, 0, RunPhase::Route),
      at(40, 130, 90, 90, RunPhase::Route)};
  TraceRow wall = at(15, 100, 90, 0, RunPhase::Explore1);
  wall.event = TraceEvent::Wall;
  wall.at = Cell{0, 0};
  wall.side = Side::North;
  wall.value = 1;
  TraceRow gone = wall;  // recorded, then taken back from the other side
  gone.at = Cell{0, 1};
  gone.side = Side::South;
  gone.value = 0;
  TraceRow other = wall;
  other.side = Side::East;
  TraceRow hit = at(35, 125, 91, 0, RunPhase::Route);
  hit.event = TraceEvent::Collision;
  hit.program_cell = {0, 1};
  rows.insert(rows.begin() + 2, {wall, gone, other});
  rows.insert(rows.end() - 1, hit);
  const ScratchTrace trace(rows);
  const TracedRun t = readTracedRun(trace.path(), Side::East);
  // The exploring stretches join up; the route begins where exploring ended.
  ASSERT_EQ(t.exploration.size(), 1u);
  ASSERT_EQ(t.route.size(), 1u);
  EXPECT_DOUBLE_EQ(t.exploration[0].back().x, 120);
  EXPECT_DOUBLE_EQ(t.route[0].front().x, 120);
  EXPECT_EQ(t.route[0].size(), 3u);
  EXPECT_EQ(t.collisions.size(), 1u);
  EXPECT_DOUBLE_EQ(t.collisions[0].y, 91);
  ASSERT_TRUE(t.end);
  EXPECT_DOUBLE_EQ(t.end->x, 130);
  EXPECT_DOUBLE_EQ(t.end_heading_deg, 90);
  EXPECT_EQ(t.recorded_walls, (std::vector<CellSide>{{{0, 0}, Side::East}}));
  EXPECT_EQ(t.program_cells, (std::vector<Cell>{{0, 0}, {0, 1}}));
  EXPECT_FALSE(t.odometry_anchored_on_settles);

  const TracedRun none = readTracedRun("/nonexistent/trace.csv", Side::North);
  EXPECT_TRUE(none.exploration.empty());
  EXPECT_FALSE(none.end);
}

TEST(TracedRun, OdometryStartsOnTheTruePoseAndRestartsAtEachSettle) {
  // Facing east at the start; 100 mm ahead and 20 to the left is 100 east and 20 north.
  TraceRow a = at(0, 90, 270, 0, RunPhase::Explore1);
  TraceRow b = at(10, 190, 290, 0, RunPhase::Explore1);
  b.odo_x_mm = 100;
  b.odo_y_mm = 20;
  // The body is put back on the grid, 10 mm south, and turned; the odometry is not.
  TraceRow settle = at(20, 190, 280, 90, RunPhase::Explore1);
  settle.event = TraceEvent::Settle;
  settle.odo_x_mm = 100;
  settle.odo_y_mm = 20;
  settle.odo_heading_deg = 80;
  // From there the odometry says 50 mm on along its own heading.
  TraceRow c = at(30, 190, 330, 90, RunPhase::Explore1);
  c.odo_x_mm = 100 + static_cast<int>(std::lround(50 * std::cos(80 * M_PI / 180)));
  c.odo_y_mm = 20 + static_cast<int>(std::lround(50 * std::sin(80 * M_PI / 180)));
  c.odo_heading_deg = 80;
  const ScratchTrace trace({a, b, settle, c});
  const TracedRun t = readTracedRun(trace.path(), Side::East);
  EXPECT_TRUE(t.odometry_anchored_on_settles);
  ASSERT_EQ(t.odometry.size(), 2u);
  ASSERT_EQ(t.odometry[0].size(), 2u);
  EXPECT_NEAR(t.odometry[0][1].x, 190, 1e-9);
  EXPECT_NEAR(t.odometry[0][1].y, 290, 1e-9);
  // 50 mm along the body's heading at the settle: north.
  ASSERT_EQ(t.odometry[1].size(), 2u);
  EXPECT_NEAR(t.odometry[1][0].y, 280, 1e-9);
  EXPECT_NEAR(t.odometry[1][1].x, 190, 1.0);
  EXPECT_NEAR(t.odometry[1][1].y, 330, 1.0);
}

TEST(WallComparison, SplitsTheProgramsWallsAgainstTheTruth) {
  // 2 x 1, one interior wall. The program was in (0, 0) only.
  Maze maze(2, 1);
  maze.setWall({0, 0}, Side::East, true);
  const std::vector<CellSide> recorded = {{{0, 0}, Side::South},
                                          {{1, 0}, Side::West},    // the interior wall
                                          {{0, 0}, Side::North},   // the outer wall, right
                                          {{1, 0}, Side::North}};  // right, though not sensed
  const WallComparison c = compareWalls(maze, recorded, {{0, 0}});
  EXPECT_EQ(c.agreed.size(), 4u);
  EXPECT_TRUE(c.phantom.empty());
  EXPECT_EQ(c.missed, (std::vector<CellSide>{{{0, 0}, Side::West}}));

  Maze open(2, 1);
  const WallComparison lost = compareWalls(open, recorded, {{0, 0}, {1, 0}, {5, 5}});
  EXPECT_EQ(lost.phantom, (std::vector<CellSide>{{{1, 0}, Side::West}}));
  EXPECT_EQ(lost.missed, (std::vector<CellSide>{
                             {{0, 0}, Side::West}, {{1, 0}, Side::East}, {{1, 0}, Side::South}}));
}

TEST(ActiveArea, IsWhatTheRobotCanReachAndWhatTheProgramBelieved) {
  // A 6 x 6 grid whose south-west 2 x 2 is closed off from the rest.
  Maze maze(6, 6);
  for (int i = 0; i < 2; ++i) {
    maze.setWall({i, 1}, Side::North, true);
    maze.setWall({1, i}, Side::East, true);
  }
  EXPECT_EQ(activeArea(maze, {0, 0}, {}), (std::pair<Cell, Cell>{{0, 0}, {1, 1}}));
  EXPECT_EQ(activeArea(maze, {0, 0}, {{3, 0}, {9, 9}}), (std::pair<Cell, Cell>{{0, 0}, {3, 1}}));
  EXPECT_EQ(activeArea(maze, {4, 4}, {}), (std::pair<Cell, Cell>{{0, 0}, {5, 5}}));
}

}  // namespace
}  // namespace sim
