// A run on a maze file given no --goal or --target drives to the goal the file names (its G
// marks, or a classic maze's centre 2 x 2): the goal cell the true route reaches first, said
// on standard error. Without one it can reach, or with --no-goal, the program's input is
// passed through. A .num maze file is read like the others.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>

#include "sim/world/maze_files.h"
#include "tests/e2e/maze_sim_run.h"

namespace e2e {
namespace {

struct GoalCase {
  const char* name;
  std::vector<std::string> args;
  int exit_status;
  std::string said;  // a line of standard error, or "" for none about the goal
  nlohmann::json target_cell;
};

void PrintTo(const GoalCase& c, std::ostream* os) {
  *os << c.name;
}

class GoalOfARun : public testing::TestWithParam<GoalCase> {};

TEST_P(GoalOfARun, IsTheMazesWhenNoneIsGiven) {
  const GoalCase& c = GetParam();
  const SimRun run = runMazeSim(c.args, c.name);
  EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
  if (c.said.empty()) {
    EXPECT_EQ(run.err.find("from the maze file"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("names no goal"), std::string::npos) << run.err;
  } else {
    EXPECT_NE(run.err.find(c.said + "\n"), std::string::npos) << run.err;
  }
  ASSERT_TRUE(run.summary.is_object()) << run.err;
  EXPECT_EQ(run.summary["target_cell"], c.target_cell);
  if (c.exit_status == 0) {
    EXPECT_EQ(run.summary["final_cell"], c.target_cell);
  }
}

const std::string kPassedThrough =
    "the program's input is passed through (--goal or --target chooses one)";

INSTANTIATE_TEST_SUITE_P(
    , GoalOfARun,
    testing::Values(
        // (1, 2) is three steps away, (2, 2) four, round the hook.
        GoalCase{"NearestMark",
                 {"--maze", dataFile("two-goals-3x3.txt")},
                 0,
                 "maze-sim: goal 1,2, from the maze file (its 2 G marks): the one the true route "
                 "from the start reaches first",
                 {1, 2}},
        GoalCase{"GoalOptionWins",
                 {"--maze", dataFile("two-goals-3x3.txt"), "--goal", "2,2"},
                 0,
                 "",
                 {2, 2}},
        GoalCase{"TargetOptionWins",
                 {"--maze", dataFile("two-goals-3x3.txt"), "--target", "1,1"},
                 0,
                 "",
                 {0, 0}},
        // Standard input is closed: the program meets its end at the prompt.
        GoalCase{
            "NoGoalOption", {"--maze", dataFile("two-goals-3x3.txt"), "--no-goal"}, 1, "", nullptr},
        GoalCase{"Unmarked",
                 {"--maze", dataFile("hook-3x3.txt")},
                 1,
                 "maze-sim: the maze file names no goal; " + kPassedThrough,
                 nullptr},
        GoalCase{"BuiltInMazeNamesNone", {"--max-sim-seconds", "20"}, 75, "", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GoalFromMaze, AMarkBehindWallsIsNotTaken) {
  const std::string file = writeTestFile("walled-off.txt",
                                         "o---o---o\n"
                                         "|   | G |\n"
                                         "o   o---o\n"
                                         "|       |\n"
                                         "o---o---o\n");
  const SimRun run = runMazeSim({"--maze", file}, "run");
  EXPECT_EQ(run.exit_status, 1) << run.err;
  EXPECT_NE(run.err.find("maze-sim: no goal cell of the maze (its 1 G mark) can be reached from "
                         "the start; " +
                         kPassedThrough + "\n"),
            std::string::npos)
      << run.err;
}

// A classic maze in the binary format, which marks nothing, is driven to its centre.
TEST(GoalFromMaze, AClassicBinaryMazeHasItsCentre) {
  SKIP_WITHOUT_CONTEST_MAZE(sharedMaze("japan2015-ef.txt"));
  const sim::Expected<sim::Maze> maze = sim::readMazeFile(sharedMaze("japan2015-ef.txt"));
  ASSERT_TRUE(maze) << maze.message();
  const std::vector<uint8_t> bytes = sim::cellWallBytes(*maze);
  const std::string file = writeTestFile("japan.maz", std::string(bytes.begin(), bytes.end()));
  const SimRun run = runMazeSim({"--maze", file}, "run");
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_NE(run.err.find("from the maze file (the classic centre 2 x 2)"), std::string::npos)
      << run.err;
  const auto& goal = run.summary["target_cell"];
  EXPECT_TRUE(goal[0] == 7 || goal[0] == 8) << goal;
  EXPECT_TRUE(goal[1] == 7 || goal[1] == 8) << goal;
  EXPECT_EQ(run.summary["target_reached"], true);
}

TEST(NumMazeFile, IsExploredAndDrivenLikeADrawing) {
  const SimRun run = runMazeSim({"--maze", dataFile("corner-3x2.num"), "--goal", "2,1"}, "num");
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.summary["cells_reachable"], 6);
  EXPECT_EQ(run.summary["cells_visited"], 6);
  EXPECT_EQ(run.summary["final_cell"], (std::vector<int>{2, 1}));
}

}  // namespace
}  // namespace e2e
