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

TEST(FaultRun, IntermittentTimeOutsStillExploreTheWholeMaze) {
  const RunResult r = runMazeSim("--fault tof-timeout:0.05");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.summary["cells_visited"], r.summary["cells_reachable"]);
  EXPECT_EQ(r.summary["target_reached"], true);
  EXPECT_EQ(r.summary["collisions"], 0);
}

TEST(FaultRun, DeadCounterBoardStopsTheRunWithTheMotorsOff) {
  const RunResult r = runMazeSim("--fault i2c-dead:0x27@5");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.summary["collisions"], 0);
}

}  // namespace
