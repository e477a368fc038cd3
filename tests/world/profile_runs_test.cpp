// What a profile's figures and the start delay do to a whole run, seen from outside: the
// figures that no world test reaches (the processor's busy wait, the sensors' time-out
// rate) reach the simulated machine, and a start delay shifts the run and nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/maze_sim_run.h"

namespace sim {
namespace {

double simSeconds(const e2e::SimRun& run) {
  return run.summary.value("sim_seconds", 0.0);
}

TEST(ProfileRuns, AStartDelayShiftsTheRunAndNothingElse) {
  const e2e::SimRun now = e2e::runMazeSim({"--goal", "3,3"}, "now", /*with_trace=*/true);
  const e2e::SimRun later =
      e2e::runMazeSim({"--goal", "3,3", "--start-delay", "0.5"}, "later", /*with_trace=*/true);
  ASSERT_EQ(now.exit_status, 0) << now.err;
  ASSERT_EQ(later.exit_status, 0) << later.err;
  // Whole milliseconds keep the program's phase against the world's 1 ms grid.
  EXPECT_EQ(later.out, now.out);
  EXPECT_NEAR(simSeconds(later) - simSeconds(now), 0.5, 1e-3);
  // The robot stands, motors off and its odometry not yet started, until the program starts.
  bool seen = false;
  for (const TraceRow& r : e2e::traceRows(later.trace)) {
    if (r.event != TraceEvent::Sample || r.time_ns != 490'000'000) continue;
    seen = true;
    EXPECT_EQ(r.motor_left, 0);
    EXPECT_EQ(r.motor_right, 0);
    EXPECT_EQ(r.odo_x_mm, 0);
    EXPECT_EQ(r.odo_heading_deg, 0);
    EXPECT_FALSE(r.front_read_mm);  // no ranging yet
  }
  EXPECT_TRUE(seen);
}

TEST(ProfileRuns, TheBusyWaitRoundIsTheProfiles) {
  const std::string slow = e2e::writeTestFile(
      "slow.robot", "name = slow\nbase = ideal-io8\nprocessor.busy_round_ns = 8\n");
  const e2e::SimRun nominal = e2e::runMazeSim({"--goal", "3,3"}, "nominal");
  const e2e::SimRun slowed = e2e::runMazeSim({"--goal", "3,3", "--robot", slow}, "slow");
  ASSERT_EQ(nominal.exit_status, 0) << nominal.err;
  ASSERT_EQ(slowed.exit_status, 0) << slowed.err;
  EXPECT_EQ(slowed.out, nominal.out);
  // OSWait(800) after each of the 78 moves takes 128 ms more, and the turns' waits more yet.
  const int moves = nominal.summary.value("moves", 0);
  EXPECT_EQ(moves, 78);
  EXPECT_GT(simSeconds(slowed) - simSeconds(nominal), moves * 0.128);
}

TEST(ProfileRuns, TheSensorsTimeOutAtTheProfilesRate) {
  const std::string dead = e2e::writeTestFile(
      "dead.robot", "name = dead\nbase = ideal-io8\nnoise.range_timeout_rate = 1\n");
  const e2e::SimRun run = e2e::runMazeSim({"--goal", "3,3", "--robot", dead}, "dead");
  // Every reading fails, so every side looks closed: the program sees a one-cell maze.
  EXPECT_EQ(run.exit_status, 1) << run.err;
  EXPECT_EQ(run.summary.value("cells_visited", 0), 1);
  EXPECT_NE(run.err.find("before a target inside the 1 x 1 map"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace sim
