// Ctrl-Z on the shipped robot binary in the middle of its job: the handler holds every motor
// line low and the process stops; nothing rises while it is stopped; after SIGCONT the lines
// follow their duties again and the job goes on by its rules, natively to its usual end.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "tests/hil/robot_binary_job.h"

namespace hil_test {
namespace {

// Ctrl-Z: the handler holds the lines low and the process stops; nothing rises while it is
// stopped; SIGCONT lets the lines follow their duties again and the job goes on by its rules.
TEST(RobotBinaryEndings, CtrlZHoldsEveryMotorLineLowUntilTheJobGoesOn) {
  RobotBinaryJob job(robotProgram(), {"--maze", e2eData("open-2x2.txt"), "--target", "2,1"},
                     "tstp");
  ASSERT_TRUE(job.waitUntilDriving(60)) << "the robot never drove";
  const int64_t sent = job.signalRobot(SIGTSTP);
  ASSERT_TRUE(job.waitUntilStopped(10)) << "the robot binary did not stop";
  const int64_t stopped = job.robotNow();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::optional<sim::hil::LineRecord> held = job.record();
  ASSERT_TRUE(held.has_value());
  const MotorLines while_stopped(*held);
  EXPECT_FALSE(while_stopped.anyHighAt(INT64_MAX)) << "a motor line is high while stopped";
  EXPECT_LE(while_stopped.lowForGoodFrom(sent) - sent, kMotorOffBoundNs);
  reportMotorOff("SIGTSTP", static_cast<double>(while_stopped.lowForGoodFrom(sent) - sent) / 1e6);
  const int64_t continued = job.signalRobot(SIGCONT);
  const JobResult run = job.finish(240);
  const MotorLines lines(run.lines);
  // Nothing moved between the stop and the continue.
  for (const sim::hil::LineRow& r : run.lines.rows) {
    if (r.t_ns > stopped && r.t_ns < continued)
      ADD_FAILURE() << "a row while stopped at " << r.t_ns;
  }
  // The lines follow their duties again: the job goes on to its end.
  int rises_after = 0;
  for (const sim::hil::LineRow& r : run.lines.rows) {
    if (r.t_ns >= continued && r.event == sim::hil::LineEvent::Set && r.level == 1) ++rises_after;
  }
  EXPECT_GT(rises_after, 0);
  EXPECT_TRUE(run.exit_status >= 0 && run.exit_status <= 5) << run.err;
  // Natively the job holds its cells through the stop, and ends as it would have.
  if (underEmulation() == nullptr) {
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, knownTwoByTwoReport());
  }
  EXPECT_TRUE(lines.allLowAtEnd());
}

}  // namespace
}  // namespace hil_test
