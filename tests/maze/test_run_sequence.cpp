// The whole control program over the double, run as its own process with the target piped
// in: standard output byte for byte, the moves the robot made and the exit status.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "contest_mazes.h"

namespace {

struct ProgramRun {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out, err;
};

std::string slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs the program in the drawn maze file with `input` on standard input.
ProgramRun run_program(const std::string& maze_file, const std::string& input,
                       const std::vector<std::string>& extra_env = {}) {
  const std::string base = ::testing::TempDir() + "maze_run_" + std::to_string(getpid());
  const std::string in_path = base + ".in", out_path = base + ".out", err_path = base + ".err";
  std::ofstream(in_path, std::ios::binary) << input;

  const pid_t child = fork();
  if (child == 0) {
    const int in = open(in_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    const std::string maze_path =
        maze_file.front() == '/' ? maze_file : std::string(MAZE_TEST_DATA) + "/" + maze_file;
    setenv("MAZE_DOUBLE_MAZE", maze_path.c_str(), 1);
    for (const auto& setting : extra_env) {
      const auto eq = setting.find('=');
      setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
    }
    execl(MAZE_DOUBLE_PROGRAM, MAZE_DOUBLE_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  ProgramRun run;
  int wait_status = 0;
  if (child > 0 && waitpid(child, &wait_status, 0) == child && WIFEXITED(wait_status))
    run.status = WEXITSTATUS(wait_status);
  run.out = slurp(out_path);
  run.err = slurp(err_path);
  for (const auto& path : {in_path, out_path, err_path}) std::remove(path.c_str());
  return run;
}

// The double's line at exit: motors, cell, heading and every turn and move.
std::string robot_report(const ProgramRun& run) {
  const auto at = run.err.rfind("double: ");
  return at == std::string::npos ? "" : run.err.substr(at);
}

const std::string visited_label = "访问数组打印：\n";
const std::string map_label = "地图打印：\n";
const std::string question = "请输入目标点的X,Y坐标值 用空格隔开并回车\n";
const std::string distance_label = "路径打印：\n";
const std::string moves_label = "移动指令打印：\n";

TEST(RunSequence, ClosedCellPrintsTheOneCellMapAndDoesNotMove) {
  const ProgramRun run = run_program("closed_1x1.txt", "1 1\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, visited_label + "1\t\n\n" + map_label + " _  \n|_| \n\n" + question + "\n" +
                         distance_label + "0\t\n\n" + moves_label + "\n\n");
  // Facing north after the first exploration: a half turn, then nothing moves.
  EXPECT_EQ(robot_report(run),
            "double: motors 0 0, cell 0 0, heading 2, collisions 0, events [turn 2]\n");
}

TEST(RunSequence, TwoByTwoExampleDrivesOneCellEast) {
  const ProgramRun run = run_program("open_2x2.txt", "2 1\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, visited_label + "1\t1\t\n1\t1\t\n\n" + map_label +
                         " _ _  \n|   | \n|_ _| \n\n" + question + "\n" + distance_label +
                         "1\t2\t\n0\t1\t\n\n" + moves_label + "3 \n\n");
  // The exploration ends facing south (no turn before the second one), then a left
  // quarter turn from south to east and one cell.
  EXPECT_EQ(robot_report(run),
            "double: motors 0 0, cell 1 0, heading 3, collisions 0, events [move 0] [turn -1] "
            "[move 3] [turn -1] [move 2] [turn 2] [move 0] [turn 1] [move 1] [turn 1] [move 2] "
            "[turn 1] [move 3]\n");
}

// The distance map and the move list of a run, and where the robot ends.
struct RouteCase {
  const char* name;
  const char* maze;
  const char* input;
  std::string distances_and_moves;
  const char* where;  // in the double's report
};

class RunRoute : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RunRoute, PrintsTheDistancesAndMovesAndEndsThere) {
  const RouteCase c = GetParam();
  const ProgramRun run = run_program(c.maze, c.input);
  EXPECT_EQ(run.status, 0) << run.err;
  const auto distances = run.out.find(distance_label);
  ASSERT_NE(distances, std::string::npos) << run.out;
  EXPECT_EQ(run.out.substr(distances), distance_label + c.distances_and_moves);
  EXPECT_NE(robot_report(run).find(c.where), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Routes, RunRoute,
    ::testing::Values(
        // An unreachable target: an empty move list, and the robot stays put.
        RouteCase{"UnreachableTarget", "walled_off_2x2.txt", "2 2\n",
                  "1\t-1\t\n0\t1\t\n\n" + moves_label + "\n\n", "cell 0 0, heading 2"},
        // Wider than high: the target's distance is read column by column, x times the
        // height plus y; the other way round, (3, 1) would read the distance of (2, 1).
        RouteCase{"TargetOfAWideMap", "open_3x2.txt", "3 1\n",
                  "1\t2\t3\t\n0\t1\t2\t\n\n" + moves_label + "3 3 \n\n", "cell 2 0, heading 3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunSequence, TargetCountsInTheGrownMapWhenTheStartIsNotTheCorner) {
  // Started in the north-east cell facing north: the map grows west and south, so the start
  // is X 2, Y 2 and the south-west cell is 1 1.
  const ProgramRun run = run_program("open_2x2.txt", "1 1\n", {"MAZE_DOUBLE_START=1 1 0"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(distance_label + "1\t0\t\n2\t1\t\n\n" + moves_label + "2 1 \n\n"),
            std::string::npos)
      << run.out;
  // South then west: the walk back from the target tries east before north.
  EXPECT_NE(robot_report(run).find("motors 0 0, cell 0 0, heading 1, collisions 0"),
            std::string::npos)
      << run.err;
}

TEST(RunSequence, BadTargetsAreAskedAgainUntilAValidOneArrives) {
  const ProgramRun run = run_program("open_2x2.txt", "3 1\nleft\n2\n1\n");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string asked = question + question + question + "\n" + distance_label;
  EXPECT_NE(run.out.find(asked), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("X in 1..2, Y in 1..2"), std::string::npos) << run.err;
  EXPECT_NE(robot_report(run).find("cell 1 0, heading 3"), std::string::npos) << run.err;
}

struct FirstTurnCase {
  const char* name;
  const char* maze;
  const char* start;
  const char* events;  // every turn and move of the run, target 1 1 (the west cell)
};

class FirstExplorationEnd : public ::testing::TestWithParam<FirstTurnCase> {};

TEST_P(FirstExplorationEnd, DecidesTheTurnToFaceSouth) {
  const FirstTurnCase c = GetParam();
  const ProgramRun run =
      run_program(c.maze, "1 1\n", {std::string("MAZE_DOUBLE_START=") + c.start});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(robot_report(run).find(c.events), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Headings, FirstExplorationEnd,
    ::testing::Values(
        FirstTurnCase{"North", "closed_1x1.txt", "0 0 0", "events [turn 2]\n"},
        FirstTurnCase{"West", "corridor_2x1.txt", "0 0 0",
                      "events [turn -1] [move 3] [turn 2] [move 1] [turn 1]\n"},
        FirstTurnCase{"East", "corridor_2x1.txt", "1 0 0",
                      "events [turn 1] [move 1] [turn 2] [move 3] [turn -1] [turn -1] [move 1]\n"},
        FirstTurnCase{"South", "open_2x2.txt", "0 0 0", "[turn 1] [move 1] [turn 1] [move 2]\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct EndCase {
  const char* name;
  const char* input;
  const char* stall;  // MAZE_DOUBLE_STALL, or empty
  int status;
  const char* message;
};

class RunEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(RunEnds, WithItsOwnStatusAMessageAndTheMotorsStopped) {
  const EndCase c = GetParam();
  std::vector<std::string> env;
  if (*c.stall != '\0') env.push_back(std::string("MAZE_DOUBLE_STALL=") + c.stall);
  const ProgramRun run = run_program("open_2x2.txt", c.input, env);
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  EXPECT_NE(robot_report(run).find("double: motors 0 0,"), std::string::npos) << run.err;
  // Last, the account of what the robot is missing.
  EXPECT_NE(robot_report(run).find("[missing parts reported]\n"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find(distance_label), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, RunEnds,
    ::testing::Values(
        EndCase{"EndOfInput", "", "", 1, "end of input before a target inside the 2 x 2 map"},
        EndCase{"EndOfInputAfterBadWords", "x y\n7 7\n", "", 1, "end of input"},
        EndCase{"StalledTurn", "2 1\n", "turn", 2, "turn -1 stalled: encoder 2 read 0 of 250"},
        EndCase{"FailedEncoder", "2 1\n", "turn-failed", 2,
                "turn -1 stalled: encoder 2 read -1 of 250"},
        EndCase{"StalledDrive", "2 1\n", "drive", 3, "straight drive stalled: 0 mm of 330"},
        // Every drive ends a third of a cell in: the robot stays while its map grows north.
        EndCase{"DrivesShortOfACell", "2 1\n", "short", 5, "map grew to 2 x 65 cells"}),
    [](const auto& info) { return std::string(info.param.name); });

// The corrected drive changes how the robot moves, never what the program prints, where it
// explores or the route it drives: over the double the two drives make the same run.
struct SameRunCase {
  const char* name;
  std::string maze;  // a file of the test data, or a path
  const char* input;
  const char* start;
};

class CorrectedDrive : public ::testing::TestWithParam<SameRunCase> {};

TEST_P(CorrectedDrive, MakesTheSameRunAsTheDriveAsSpecified) {
  const SameRunCase c = GetParam();
  SKIP_WITHOUT_CONTEST_MAZE(c.maze);
  const std::vector<std::string> start = {std::string("MAZE_DOUBLE_START=") + c.start};
  std::vector<std::string> corrected = start;
  // The unknown setting shows that the line was read.
  corrected.emplace_back("MAZE_DOUBLE_MOTION=pitch=330 bogus=1");
  const ProgramRun specified = run_program(c.maze, c.input, start);
  const ProgramRun with_motion = run_program(c.maze, c.input, corrected);
  EXPECT_EQ(specified.status, 0) << specified.err;
  EXPECT_EQ(with_motion.status, 0) << with_motion.err;
  EXPECT_EQ(with_motion.out, specified.out);
  EXPECT_EQ(robot_report(with_motion), robot_report(specified));
  EXPECT_NE(robot_report(with_motion).find("collisions 0"), std::string::npos);
  EXPECT_NE(with_motion.err.find("MOTION: unknown setting \"bogus\", ignored"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Mazes, CorrectedDrive,
    ::testing::Values(SameRunCase{"ClosedCell", "closed_1x1.txt", "1 1\n", "0 0 0"},
                      SameRunCase{"TwoByTwo", "open_2x2.txt", "2 1\n", "0 0 0"},
                      SameRunCase{"StartAway", "open_2x2.txt", "1 1\n", "1 1 0"},
                      SameRunCase{"Corridor", "corridor_2x1.txt", "1 1\n", "1 0 0"},
                      SameRunCase{"Contest", contest_mazes::file("japan2015-ef.txt"), "8 8\n",
                                  "0 0 0"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
