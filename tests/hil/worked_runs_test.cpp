// The shipped robot binary, unchanged, on the emulated kernel devices in real time: the 2 x 2
// example job prints the program's known report on both robots, drives without touching a
// wall to its target, and on the direct-wired robot leaves a record of every motor line. Under
// qemu-user too (scripts/cross), with the cross tree's own robot binary and library.
#include <gtest/gtest.h>

#include <string>

#include "tests/hil/robot_binary_job.h"

namespace hil_test {
namespace {

class RobotBinaryWorkedRun : public testing::TestWithParam<int> {};

TEST_P(RobotBinaryWorkedRun, PrintsTheKnownReportAndReachesTheTargetWithoutCollision) {
  const int io = GetParam();
  const std::string known = knownTwoByTwoReport();
  ASSERT_FALSE(known.empty());
  RobotBinaryJob job(
      robotProgram(),
      {"--maze", e2eData("open-2x2.txt"), "--target", "2,1", "--io", std::to_string(io)},
      "io" + std::to_string(io), /*picture=*/true);
  const JobResult run = job.finish(240);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, known);
  ASSERT_TRUE(run.summary.is_object()) << run.err;
  EXPECT_EQ(run.summary["io"], io);
  EXPECT_EQ(run.summary["collisions"], 0);
  EXPECT_EQ(run.summary["cells_visited"], 4);
  EXPECT_EQ(run.summary["final_cell"], (std::vector<int>{1, 0}));
  EXPECT_EQ(run.summary["target_reached"], true);
  EXPECT_EQ(run.summary["result"], "success");
  // The phases, seen without the program's state: the second exploration from the start
  // cell is short beside the first, and the route follows the prompt.
  const auto& phases = run.summary["phases"];
  ASSERT_EQ(phases.size(), 3u) << phases.dump();
  EXPECT_EQ(phases[1]["name"], "explore-2");
  EXPECT_LT(phases[1]["to_s"].get<double>() - phases[1]["from_s"].get<double>(),
            phases[0]["to_s"].get<double>() - phases[0]["from_s"].get<double>())
      << phases.dump();
  EXPECT_EQ(phases[2]["name"], "route");
  // Real time: the summary's simulated seconds are the robot's wall-clock seconds.
  EXPECT_NEAR(run.summary["sim_seconds"].get<double>(), run.summary["wall_seconds"].get<double>(),
              1.0);

  // The picture holds what a simulated run's does, but the odometry the program keeps inside.
  EXPECT_NE(run.picture.find("class=\"recorded-walls\""), std::string::npos);
  EXPECT_NE(run.picture.find("class=\"exploration-path\""), std::string::npos);
  EXPECT_NE(run.picture.find("class=\"route-path\""), std::string::npos);
  EXPECT_EQ(run.picture.find("class=\"odometry-path\""), std::string::npos);

  const MotorLines lines(run.lines);
  ASSERT_TRUE(lines.exitTime().has_value()) << "no exit row: the process did not end by exit()";
  if (io == 8) {
    // The PWM threads that could not have their real-time priority say so once for all.
    size_t said = 0;
    for (size_t at = run.err.find("softPwm: real-time priority"); at != std::string::npos;
         at = run.err.find("softPwm: real-time priority", at + 1)) {
      ++said;
    }
    EXPECT_LE(said, 1u) << run.err;
    // Every motor line claimed, driven, and low before the process ended.
    EXPECT_TRUE(lines.allClaimed());
    EXPECT_GT(lines.rises(), 100);
    EXPECT_TRUE(lines.allLowAtEnd());
    EXPECT_LE(lines.lowForGoodFrom(0), *lines.exitTime());
    reportMotorOff("the job's end (status 0)",
                   static_cast<double>(*lines.exitTime() - lines.lowForGoodFrom(0)) / 1e6,
                   "before the process's exit");
  } else {
    // The IO-board robot's motors hang on the board: no GPIO line is the program's.
    EXPECT_EQ(lines.rises(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(, RobotBinaryWorkedRun, testing::Values(8, 7),
                         [](const auto& info) { return "Io" + std::to_string(info.param); });

}  // namespace
}  // namespace hil_test
