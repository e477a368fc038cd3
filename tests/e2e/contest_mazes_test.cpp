// Whole jobs in real contest mazes and in a small maze started away from the corner: the
// program's report must be the true maze as the program sees it (turned by the start
// heading, shifted by the map's growth), its distances true shortest distances, and the
// robot must end in the target cell without touching a wall.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "sim/launcher/goal_to_target.h"
#include "sim/report/program_report.h"
#include "sim/world/flood_fill.h"
#include "sim/world/maze_files.h"
#include "tests/e2e/maze_sim_run.h"

namespace e2e {
namespace {

using sim::Cell;
using sim::MapCell;
using sim::Maze;
using sim::Side;

struct MazeRun {
  const char* name;
  std::string maze;
  Cell start;
  Side heading;
  const char* heading_arg;
  Cell goal;
  int io;
};

void PrintTo(const MazeRun& c, std::ostream* os) {
  *os << c.name;
}

class ContestMazes : public testing::TestWithParam<MazeRun> {};

TEST_P(ContestMazes, ReportHoldsTheTrueMazeAndTheRobotEndsOnTarget) {
  const MazeRun& c = GetParam();
  SKIP_WITHOUT_CONTEST_MAZE(c.maze);
  const sim::Expected<Maze> loaded = sim::readMazeFile(c.maze);
  ASSERT_TRUE(loaded) << loaded.message();
  const Maze& maze = *loaded;
  // True shortest distances, -1 where unreachable.
  const sim::FloodFill truth(maze, c.start);
  auto distance = [&](Cell t) { return truth.distance(t); };
  const std::vector<Cell>& reachable = truth.cells();
  const auto frame = sim::ProgramFrame::fromVisited(c.start, c.heading, reachable);
  ASSERT_TRUE(frame.has_value());

  const SimRun run = runMazeSim(
      {"--maze", c.maze, "--start", std::to_string(c.start.x) + "," + std::to_string(c.start.y),
       "--heading", c.heading_arg, "--io", std::to_string(c.io), "--goal",
       std::to_string(c.goal.x) + "," + std::to_string(c.goal.y)},
      c.name);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  ASSERT_TRUE(run.summary.is_object()) << run.err;
  EXPECT_EQ(run.summary["collisions"], 0);
  EXPECT_EQ(run.summary["cells_visited"], static_cast<int>(reachable.size()));
  EXPECT_EQ(run.summary["final_cell"], (std::vector<int>{c.goal.x, c.goal.y}));
  EXPECT_EQ(run.summary["target_reached"], true);

  const sim::ProgramReport report = sim::parseProgramReport(run.out);
  ASSERT_TRUE(report.has_visited && report.has_walls && report.has_distances && report.has_moves);
  const int width = frame->mapWidth();
  const int height = frame->mapHeight();
  ASSERT_EQ(report.visited.width, width);
  ASSERT_EQ(report.visited.height, height);
  ASSERT_EQ(report.walls.width, width);
  ASSERT_EQ(report.walls.height, height);
  ASSERT_EQ(report.distances.width, width);
  ASSERT_EQ(report.distances.height, height);

  auto reachableAt = [&](MapCell m) {
    if (m.x < 0 || m.y < 0 || m.x >= width || m.y >= height) return false;
    const Cell t = frame->toTrue(m);
    return maze.contains(t) && distance(t) >= 0;
  };
  // An edge of the map is a recorded wall exactly when it is a true wall beside a cell the
  // robot could reach; between two cells it never saw, nothing is known.
  auto expectedWall = [&](MapCell m, Side side, MapCell other) {
    if (reachableAt(m)) return maze.wall(frame->toTrue(m), frame->toTrueSide(side));
    if (reachableAt(other)) {
      const Side back = sim::opposite(side);
      return maze.wall(frame->toTrue(other), frame->toTrueSide(back));
    }
    return false;
  };

  const MapCell target_map = frame->toMap(c.goal);
  const int target_distance = distance(c.goal);
  for (int x = 0; x <= width; ++x) {
    for (int y = 0; y <= height; ++y) {
      const MapCell m{x, y};
      if (x < width) {
        EXPECT_EQ(report.walls.south(x, y), expectedWall(m, Side::South, {x, y - 1}))
            << "south edge of map position " << x << "," << y;
      }
      if (y < height) {
        EXPECT_EQ(report.walls.west(x, y), expectedWall(m, Side::West, {x - 1, y}))
            << "west edge of map position " << x << "," << y;
      }
      if (x == width || y == height) continue;
      EXPECT_EQ(report.visited.at(x, y), reachableAt(m) ? 1 : 0) << "visited " << x << "," << y;
      // The flood fill may stop as soon as the target has its value; what it did label is
      // the true distance.
      const int printed = report.distances.at(x, y);
      if (printed != -1) {
        EXPECT_EQ(printed, distance(frame->toTrue(m))) << "distance " << x << "," << y;
      }
    }
  }
  EXPECT_EQ(report.distances.at(target_map.x, target_map.y), target_distance);
  EXPECT_EQ(static_cast<int>(report.moves.size()), target_distance);
}

const std::string kMinimaze = sharedMaze("minimaze.txt");
const std::string kJapan2015 = sharedMaze("japan2015-ef.txt");

INSTANTIATE_TEST_SUITE_P(
    , ContestMazes,
    testing::Values(MazeRun{"MinimazeDirectWired", kMinimaze, {0, 0}, Side::North, "N", {4, 4}, 8},
                    MazeRun{"MinimazeIoBoard", kMinimaze, {0, 0}, Side::North, "N", {4, 4}, 7},
                    MazeRun{
                        "Japan2015DirectWired", kJapan2015, {0, 0}, Side::North, "N", {7, 7}, 8},
                    MazeRun{"Japan2015IoBoard", kJapan2015, {0, 0}, Side::North, "N", {7, 7}, 7},
                    // From the middle facing east the map grows to the west and south of the start.
                    MazeRun{"RingFromTheMiddleFacingEast",
                            dataFile("ring-3x3.txt"),
                            {1, 1},
                            Side::East,
                            "E",
                            {0, 2},
                            8}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
