// The two smallest whole jobs, whose console output is known exactly: a closed single cell
// and a 2 x 2 maze with only its outer walls, both started in the south-west cell facing
// north.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/e2e/maze_sim_run.h"

namespace e2e {
namespace {

// The drive controller prints its gains, control rate and update limit once, when it starts
// at the end of the first exploration, before any report: the simulated robot's description
// file sets F_CONTROL 10 and DR_LIMIT 20 and leaves the gains at the program's defaults.
const std::string kDriveControllerLine = "PID 100 20 1 20 -- F 10 DR 20\n";

const std::string kPrompt = "请输入目标点的X,Y坐标值 用空格隔开并回车\n";

struct WorkedRun {
  const char* name;
  const char* maze;
  const char* target;
  std::string report;  // everything the maze solver prints
  std::vector<int> final_cell;
};

void PrintTo(const WorkedRun& c, std::ostream* os) {
  *os << c.name;
}

class WorkedRuns : public testing::TestWithParam<WorkedRun> {};

TEST_P(WorkedRuns, PrintTheKnownReportAndDriveWithoutCollision) {
  const WorkedRun& c = GetParam();
  const SimRun run = runMazeSim({"--maze", dataFile(c.maze), "--target", c.target}, c.name);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, kDriveControllerLine + c.report);
  ASSERT_TRUE(run.summary.is_object()) << run.err;
  EXPECT_EQ(run.summary["collisions"], 0);
  EXPECT_EQ(run.summary["cells_visited"], run.summary["cells_reachable"]);
  EXPECT_EQ(run.summary["final_cell"], c.final_cell);
  EXPECT_EQ(run.summary["target_reached"], true);
}

// The IO-board robot is another machine behind the same program: its console output must
// not differ by a byte.
TEST_P(WorkedRuns, PrintTheSameReportOnTheIoBoardRobot) {
  const WorkedRun& c = GetParam();
  const SimRun run =
      runMazeSim({"--maze", dataFile(c.maze), "--target", c.target, "--io", "7"}, c.name);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, kDriveControllerLine + c.report);
  ASSERT_TRUE(run.summary.is_object()) << run.err;
  EXPECT_EQ(run.summary["io"], 7);
  EXPECT_EQ(run.summary["collisions"], 0);
  EXPECT_EQ(run.summary["cells_visited"], run.summary["cells_reachable"]);
  EXPECT_EQ(run.summary["final_cell"], c.final_cell);
  EXPECT_EQ(run.summary["target_reached"], true);
}

INSTANTIATE_TEST_SUITE_P(
    , WorkedRuns,
    testing::Values(
        // Nothing to explore: the map stays one cell and the robot never moves.
        WorkedRun{"ClosedCell",
                  "closed-1x1.txt",
                  "1,1",
                  "访问数组打印：\n1\t\n\n"
                  "地图打印：\n _  \n|_| \n\n" +
                      kPrompt + "\n" +
                      "路径打印：\n0\t\n\n"
                      "移动指令打印：\n\n\n",
                  {0, 0}},
        // The route to 2 1 is one move east; the robot ends in the south-east cell.
        WorkedRun{"OpenSquare",
                  "open-2x2.txt",
                  "2,1",
                  "访问数组打印：\n1\t1\t\n1\t1\t\n\n"
                  "地图打印：\n _ _  \n|   | \n|_ _| \n\n" +
                      kPrompt + "\n" +
                      "路径打印：\n1\t2\t\n0\t1\t\n\n"
                      "移动指令打印：\n3 \n\n",
                  {1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
