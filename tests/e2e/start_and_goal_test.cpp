// --start, --heading and --goal: the launcher converts a true goal cell into the program's
// own map coordinates, which are turned by the start heading and shifted by the map's
// growth. Only the right conversion lets the robot end in the goal cell.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/e2e/maze_sim_run.h"

namespace e2e {
namespace {

struct StartFacing {
  const char* heading;
  std::vector<int> goal;
};

void PrintTo(const StartFacing& c, std::ostream* os) {
  *os << c.heading;
}

class StartInTheMiddle : public testing::TestWithParam<StartFacing> {};

// The hook maze has no symmetry, so no two headings lead to the same program map, and the
// goal lies in another direction from the start for each.
TEST_P(StartInTheMiddle, EndsInTheGoalCellWhicheverWayTheRobotFaces) {
  const StartFacing& c = GetParam();
  const std::string goal = std::to_string(c.goal[0]) + "," + std::to_string(c.goal[1]);
  const SimRun run = runMazeSim({"--maze", dataFile("hook-3x3.txt"), "--start", "1,1", "--heading",
                                 c.heading, "--goal", goal},
                                c.heading);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  ASSERT_TRUE(run.summary.is_object()) << run.err;
  EXPECT_EQ(run.summary["cells_visited"], 9);
  EXPECT_EQ(run.summary["collisions"], 0);
  EXPECT_EQ(run.summary["target_cell"], c.goal);
  EXPECT_EQ(run.summary["final_cell"], c.goal);
  EXPECT_EQ(run.summary["target_reached"], true);
}

INSTANTIATE_TEST_SUITE_P(, StartInTheMiddle,
                         testing::Values(StartFacing{"N", {2, 2}}, StartFacing{"E", {0, 0}},
                                         StartFacing{"S", {0, 2}}, StartFacing{"W", {2, 0}}),
                         [](const auto& info) { return std::string(info.param.heading); });

// A goal the robot can never reach has no place in the program's map: nothing is typed, the
// program meets end of input, and the summary still names the goal, not reached.
TEST(UnreachableGoal, ClosesTheProgramsInputAndIsReportedNotReached) {
  const SimRun run = runMazeSim({"--maze",
                                 writeTestFile("walled-off.txt",
                                               "o---o---o\n"
                                               "|   |   |\n"
                                               "o   o   o\n"
                                               "|   |   |\n"
                                               "o---o---o\n"),
                                 "--goal", "1,1"},
                                "run");
  EXPECT_EQ(run.exit_status, 1) << run.err;
  EXPECT_NE(run.err.find("maze-sim: goal cell 1,1 lies outside the map the program explored"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("end of input before a target inside the 1 x 2 map"), std::string::npos)
      << run.err;
  ASSERT_TRUE(run.summary.is_object()) << run.err;
  EXPECT_EQ(run.summary["cells_reachable"], 2);
  EXPECT_EQ(run.summary["target_cell"], (std::vector<int>{1, 1}));
  EXPECT_EQ(run.summary["target_reached"], false);
  EXPECT_EQ(run.summary["final_cell"], (std::vector<int>{0, 0}));
}

}  // namespace
}  // namespace e2e
