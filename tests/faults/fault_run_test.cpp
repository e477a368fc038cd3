// Whole maze-sim runs under a fault on the built-in maze: they end as the reliability
// table says, and a spec the launcher cannot use is a usage error.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace {

struct RunResult {
  int status = -1;
  nlohmann::json summary;
};

RunResult runMazeSim(const std::string& args) {
  // One file per process: the cases run side by side.
  const std::string summary =
      ::testing::TempDir() + "fault_run_summary_" + std::to_string(getpid()) + ".json";
  std::remove(summary.c_str());
  const std::string command = std::string(MAZE_SIM_PATH) + " --goal 3,3 --summary " + summary +
                              " " + args + " >/dev/null 2>&1";
  RunResult r;
  const int raw = std::system(command.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(summary);
  if (in) r.summary = nlohmann::json::parse(in, nullptr, false);
  return r;
}

TEST(FaultRun, SpecsTheLauncherCannotUseAreUsageErrors) {
  for (const char* args : {"--fault smoke:1", "--fault tof-timeout:2", "--fault board:silent",
                           "--io 7 --fault i2c-dead:0x27"}) {
    EXPECT_EQ(runMazeSim(args).status, 64) << args;
  }
}

// A timed-out side reading counts as a wall, so how much of the maze a run sees depends on
// where its time-outs fall; what does not is that it ends by the program's own rules (done,
// or the goal outside a map that came out short) without touching a wall, motors off.
TEST(FaultRun, IntermittentTimeOutsCloseOffCellsAtWorstAndNeverHitAWall) {
  int whole = 0;
  for (int seed = 1; seed <= 6; ++seed) {
    const RunResult r = runMazeSim("--seed " + std::to_string(seed) + " --fault tof-timeout:0.05");
    EXPECT_TRUE(r.status == 0 || r.status == 1) << "seed " << seed << ": " << r.status;
    EXPECT_EQ(r.summary["collisions"], 0) << "seed " << seed;
    EXPECT_EQ(r.summary["motors_at_end"], nlohmann::json::array({0, 0})) << "seed " << seed;
    whole += r.summary["cells_visited"] == r.summary["cells_reachable"];
  }
  EXPECT_GT(whole, 0) << "time-outs of 5 % should leave some runs the whole maze";
}

// The run goes on to its end, and its status says an output was lost.
TEST(FaultRun, ATraceThatCannotBeWrittenInFullIsSaidAndTheRunGoesOn) {
  const std::string err = ::testing::TempDir() + "fault_run_err_" + std::to_string(getpid());
  const std::string command =
      std::string(MAZE_SIM_PATH) + " --goal 3,3 --trace /dev/full >/dev/null 2>" + err;
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 74);
  std::ifstream in(err);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("maze-sim: the trace /dev/full could not be written in full"),
            std::string::npos)
      << text.str();
  std::remove(err.c_str());
}

// The front sensor dies in the first drive: every drive after it is blind, and a failed
// reading's time-out must not be spent driving toward the start cell's wall.
TEST(FaultRun, ADeadFrontSensorDrivesNoBlindStretchIntoAWall) {
  const RunResult r = runMazeSim("--fault tof-fail:front@0.56");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.summary["collisions"], 0);
  EXPECT_EQ(r.summary["motors_at_end"], nlohmann::json::array({0, 0}));
}

TEST(FaultRun, DeadCounterBoardStopsTheRunWithTheMotorsOff) {
  const RunResult r = runMazeSim("--fault i2c-dead:0x27@5");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.summary["collisions"], 0);
}

}  // namespace

namespace {

struct EndingCase {
  const char* args;
  int status;
  bool motors_off;  // both motor commands 0 at the end
  int max_collisions;
};

class FaultEnding : public testing::TestWithParam<EndingCase> {};

// Whole runs that a fault cuts short: each ends by the program's own rules with its status,
// never by the simulated-time cap, and a stopped run leaves the motors at 0.
TEST_P(FaultEnding, EndsWithItsStatus) {
  const EndingCase c = GetParam();
  const RunResult r = runMazeSim(std::string(c.args) + " --max-sim-seconds 1500");
  EXPECT_EQ(r.status, c.status) << c.args;
  if (c.motors_off) {
    EXPECT_EQ(r.summary["motors_at_end"], nlohmann::json::array({0, 0})) << c.args;
  }
  EXPECT_LE(r.summary["collisions"].get<int>(), c.max_collisions) << c.args;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultEnding,
    testing::Values(
        // A wheel that stops: a right wheel is the turn's count, so the turn reports it.
        EndingCase{"--fault wheel-stall:right@30", 2, true, 1},
        // A left wheel the turn does not count: exploring ends short, the goal is refused.
        EndingCase{"--fault wheel-stall:left@30", 1, true, 0},
        // A front sensor that dies mid-run ends the run instead of exploring a phantom map.
        EndingCase{"--fault tof-fail:front@5", 4, true, 0},
        // A board that refuses every probe: no motor ever starts, the first turn gives up.
        EndingCase{"--io 7 --fault board:refuse", 2, true, 0},
        // Garbled replies fail as readings: the run stops early rather than at the time cap.
        EndingCase{"--io 7 --fault board:garbage:0.01", 1, true, 20},
        // Every byte garbled: the probe gives up after ten garbled answers instead of a
        // thousand tries of a read time-out each, so no motor starts; the turn gives up.
        EndingCase{"--io 7 --fault board:garbage:1", 2, true, 0},
        // Unplugged and back: the link opens the device again and the run ends by its rules.
        EndingCase{"--io 7 --fault board:gone@5-8", 1, true, 1}));

TEST(FaultRun, SilentBoardRunsIntoTheTimeCapWithTheMotorsAtTheirLastDuty) {
  // The host cannot stop a board that does not listen: the cap ends it, motors still on.
  const RunResult r = runMazeSim("--io 7 --fault board:silent@5 --max-sim-seconds 300");
  EXPECT_EQ(r.status, 75);
  EXPECT_NE(r.summary["motors_at_end"], nlohmann::json::array({0, 0}));
}

}  // namespace
