// Motors off on every ending of the shipped robot binary, shown by the emulated GPIO chip's
// record of its motor lines: each stop signal and each raised fault sent while the robot
// drives leaves every motor line low within the bound; the program's own bound (a stalled
// turn) ends with the lines low before the process does (Ctrl-Z is ctrl_z_test.cpp's, a whole
// job). The measured times are printed (docs/reliability.md, "Endings", quotes them); the
// bound is generous, the figures are not what is tested.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/hil/robot_binary_job.h"

namespace hil_test {
namespace {

std::vector<std::string> twoByTwoJob() {
  return {"--maze", e2eData("open-2x2.txt"), "--target", "2,1"};
}

struct SignalEnding {
  const char* name;
  int signal;
  // The process ends through exit() (the stop signals, by the main flow's check), else of
  // the signal itself, after the handler set the lines low.
  bool by_exit;
};

void PrintTo(const SignalEnding& e, std::ostream* os) {
  *os << e.name;
}

class SignalWhileDriving : public testing::TestWithParam<SignalEnding> {};

TEST_P(SignalWhileDriving, LeavesEveryMotorLineLowWithinTheBound) {
  const SignalEnding& e = GetParam();
  RobotBinaryJob job(robotProgram(), twoByTwoJob(), e.name);
  ASSERT_TRUE(job.waitUntilDriving(60)) << "the robot never drove";
  const int64_t sent = job.signalRobot(e.signal);
  const JobResult run = job.finish(60);
  EXPECT_EQ(run.exit_status, 128 + e.signal) << run.err;
  const MotorLines lines(run.lines);
  EXPECT_TRUE(lines.allLowAtEnd()) << run.err;
  const int64_t off = lines.lowForGoodFrom(sent);
  EXPECT_LE(off - sent, kMotorOffBoundNs);
  reportMotorOff(std::string("SIG") + e.name, static_cast<double>(off - sent) / 1e6);
  // The ways out: through exit(), its row written after the program's exit hooks, or by the
  // signal itself, past every hook.
  EXPECT_EQ(lines.exitTime().has_value(), e.by_exit);
  if (e.by_exit) {
    EXPECT_LE(off, *lines.exitTime());
  } else {
    EXPECT_NE(run.err.find("fatal signal " + std::to_string(e.signal) + ": motor outputs set low"),
              std::string::npos)
        << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    , SignalWhileDriving,
    testing::Values(SignalEnding{"INT", SIGINT, true}, SignalEnding{"TERM", SIGTERM, true},
                    SignalEnding{"HUP", SIGHUP, true}, SignalEnding{"QUIT", SIGQUIT, true},
                    SignalEnding{"PIPE", SIGPIPE, true}, SignalEnding{"SEGV", SIGSEGV, false},
                    SignalEnding{"ABRT", SIGABRT, false}),
    [](const auto& info) { return std::string(info.param.name); });

// maze-sim --signal reaches the robot binary as a signal from outside, at the robot's time.
TEST(RobotBinaryEndings, AStopSignalTheLauncherRaisesEndsTheJobWithTheMotorLinesLow) {
  std::vector<std::string> args = twoByTwoJob();
  args.insert(args.end(), {"--signal", "TERM@2"});
  RobotBinaryJob job(robotProgram(), args, "launcher-signal");
  const JobResult run = job.finish(60);
  EXPECT_EQ(run.exit_status, 128 + SIGTERM) << run.err;
  const MotorLines lines(run.lines);
  EXPECT_GT(lines.rises(), 0);
  EXPECT_TRUE(lines.allLowAtEnd());
  EXPECT_LE(lines.lowForGoodFrom(2'000'000'000) - 2'000'000'000, kMotorOffBoundNs);
}

// The program's own bound: a turn that never reaches its count ends the job with status 2.
TEST(RobotBinaryEndings, AStalledTurnEndsByItsBoundWithTheMotorLinesLow) {
  std::vector<std::string> args = twoByTwoJob();
  args.insert(args.end(), {"--fault", "wheel-stall:right"});
  RobotBinaryJob job(robotProgram(), args, "stall");
  const JobResult run = job.finish(120);
  EXPECT_EQ(run.exit_status, 2) << run.err;
  EXPECT_NE(run.err.find("stalled"), std::string::npos) << run.err;
  const MotorLines lines(run.lines);
  EXPECT_GT(lines.rises(), 0);
  EXPECT_TRUE(lines.allLowAtEnd());
  ASSERT_TRUE(lines.exitTime().has_value());
  const int64_t off = lines.lowForGoodFrom(0);
  EXPECT_LE(off, *lines.exitTime());
  reportMotorOff("a stalled turn (status 2)", static_cast<double>(*lines.exitTime() - off) / 1e6,
                 "before the process's exit");
}

}  // namespace
}  // namespace hil_test
