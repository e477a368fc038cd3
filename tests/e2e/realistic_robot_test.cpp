// The realistic robot, with noise, motor lag and asymmetry, completes small jobs with the
// default seed. Its success rate on a 16 x 16 maze is a measured figure, not a test.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/e2e/maze_sim_run.h"

namespace e2e {
namespace {

struct SmallJob {
  const char* name;
  std::string maze;
  const char* target_flag;
  const char* target;
  std::vector<int> final_cell;
};

void PrintTo(const SmallJob& c, std::ostream* os) {
  *os << c.name;
}

class RealisticRobot : public testing::TestWithParam<SmallJob> {};

TEST_P(RealisticRobot, CompletesTheJobWithTheDefaultSeed) {
  const SmallJob& j = GetParam();
  SKIP_WITHOUT_CONTEST_MAZE(j.maze);
  const SimRun run =
      runMazeSim({"--maze", j.maze, j.target_flag, j.target, "--robot", "realistic"}, j.name);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  ASSERT_TRUE(run.summary.is_object()) << run.err;
  EXPECT_EQ(run.summary["seed"], 1);
  EXPECT_EQ(run.summary["cells_visited"], run.summary["cells_reachable"]);
  EXPECT_EQ(run.summary["collisions"], 0);
  EXPECT_EQ(run.summary["final_cell"], j.final_cell);
  EXPECT_EQ(run.summary["target_reached"], true);
}

INSTANTIATE_TEST_SUITE_P(
    , RealisticRobot,
    testing::Values(SmallJob{"OpenSquare", dataFile("open-2x2.txt"), "--target", "2,1", {1, 0}},
                    SmallJob{"Minimaze", sharedMaze("minimaze.txt"), "--goal", "4,4", {4, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
