// The safe stop on both simulated robots: a stop signal while the motors run, and every
// other way out, leaves both motors at 0. Each case runs in a child process that ends; a
// report registered before the layer's first use runs after the layer's own exit work and
// prints what the motors were last told: the PWM pins' duties, or the drive commands the IO
// board took.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "rig/kit_dir.h"
#include "rig/sim_robot.h"
#include "robot/8-vomega.h"
#include "robot/psd_sensors.h"
#include "robot/safe_stop.h"
#include "robot/servos_and_motors.h"
#include "robot/timer.h"

namespace {

constexpr const char* kQuiet = "VOMEGA 100 20 1 20 10 20 0\n";

void useRobot(int io_version) {
  rig::SimRobot::install(io_version);
  rig::writeHdt(kQuiet);
}

// The four motor pins' duties, as "pins A+ A- B- B+".
void reportPins() {
  rig::SimRobot& robot = rig::robot();
  std::fprintf(stderr, "pins %d %d %d %d\n", robot.duty(1), robot.duty(2), robot.duty(3),
               robot.duty(4));
}

// The drive commands the board took, in order, as "drive m v;".
void reportBoard() {
  rig::advanceMs(2);  // what is still on the wire lands first
  std::string text = "board";
  const std::vector<int>& sent = rig::robot().sentToBoard();
  for (size_t i = 0; i + 2 < sent.size(); ++i) {
    if (sent[i] != 0xED) continue;
    text += " drive " + std::to_string(sent[i + 1]) + " " +
            std::to_string(static_cast<int8_t>(sent[i + 2])) + ";";
    i += 2;
  }
  std::fprintf(stderr, "%s\n", text.c_str());
}

struct Ending {
  const char* name;
  int signal;  // 0: the program ends by exit
  std::function<void()> next_call;
};

void PrintTo(const Ending& e, std::ostream* os) {
  *os << e.name;
}

int readPosition() {
  int x = 0, y = 0, phi = 0;
  return VWGetPosition(x, y, phi);
}

// The operations the maze solver calls while the robot moves; each one takes the stop.
const Ending kEndings[] = {
    {"IntAtDistanceReading", SIGINT, [] { PSDGetRaw(1); }},
    {"TermAtMotorCommand", SIGTERM, [] { MOTORDriveRaw(1, 35); }},
    {"HupAtEncoderRead", SIGHUP, [] { ENCODERRead(2); }},
    {"IntAtEncoderReset", SIGINT, [] { ENCODERReset(1); }},
    {"TermAtPose", SIGTERM, [] { readPosition(); }},
    {"HupAtDelay", SIGHUP, [] { OSWait(10); }},
    {"IntAtWait", SIGINT, [] { VWWait(); }},
    {"NormalExit", 0, [] { std::exit(0); }},
    {"ExitAfterAGiveUp", 0, [] { std::exit(3); }},
};

// Drives both motors, raises the signal, makes the next call; the process must end with
// 128 + the signal (or its own status) and both motors at 0.
void driveThenEnd(const Ending& e, void (*report)()) {
  std::atexit(report);
  MOTORDriveRaw(1, 60);
  MOTORDriveRaw(2, -40);
  if (e.signal != 0) std::raise(e.signal);
  e.next_call();
  std::fprintf(stderr, "still running\n");
  std::exit(99);
}

class DirectStop : public testing::TestWithParam<Ending> {
 protected:
  void SetUp() override { useRobot(8); }
};

TEST_P(DirectStop, EndsWithEveryMotorPinAtZero) {
  const Ending& e = GetParam();
  const int status = e.signal != 0 ? 128 + e.signal : (e.name == std::string("NormalExit") ? 0 : 3);
  EXPECT_EXIT(driveThenEnd(e, reportPins), testing::ExitedWithCode(status), "pins 0 0 0 0\n$");
}

INSTANTIATE_TEST_SUITE_P(Endings, DirectStop, testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

class BoardStop : public testing::TestWithParam<Ending> {
 protected:
  void SetUp() override { useRobot(7); }
};

TEST_P(BoardStop, SendsSpeedZeroToBothMotorsLast) {
  const Ending& e = GetParam();
  const int status = e.signal != 0 ? 128 + e.signal : (e.name == std::string("NormalExit") ? 0 : 3);
  EXPECT_EXIT(driveThenEnd(e, reportBoard), testing::ExitedWithCode(status),
              "drive 2 -40;.* drive 1 0; drive 2 0;\n$");
}

INSTANTIATE_TEST_SUITE_P(Endings, BoardStop, testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SafeStop, SignalSaysItIsStoppingTheMotors) {
  useRobot(8);
  EXPECT_EXIT(
      {
        MOTORDriveRaw(1, 50);
        std::raise(SIGINT);
        OSWait(1);
      },
      testing::ExitedWithCode(128 + SIGINT), "^stop signal: stopping the motors\n$");
}

TEST(SafeStop, WaitsForTheHoldToEndBeforeStopping) {
  useRobot(7);
  EXPECT_EXIT(
      {
        std::atexit(reportBoard);
        MOTORDriveRaw(1, 50);
        {
          TIMHoldScope hold;  // as a board exchange holds the tick
          std::raise(SIGTERM);
          MOTORDriveRaw(2, 50);
          std::fprintf(stderr, "held on\n");
        }
        OSWait(1);
        std::exit(99);
      },
      testing::ExitedWithCode(128 + SIGTERM), "held on\n.*drive 2 50; drive 1 0; drive 2 0;\n$");
}

TEST(SafeStop, InsideTheControlPeriodTheStopWaitsForTheMainFlow) {
  useRobot(8);
  EXPECT_EXIT(
      {
        std::atexit(reportPins);
        MOTORDriveRaw(1, 50);
        static bool survived = false;
        OSAttachTimer(1, [] {
          std::raise(SIGHUP);
          MOTORDriveRaw(1, 50);  // as the drive controller does while active
          survived = true;
        });
        rig::advanceMs(1);
        if (survived) std::fprintf(stderr, "period done\n");
        PSDGetRaw(1);
        std::exit(99);
      },
      testing::ExitedWithCode(128 + SIGHUP), "period done\n.*pins 0 0 0 0\n$");
}

// A manoeuvre left running would drive the motors again from the next control period, even
// while the exit hooks run.
TEST(SafeStop, EndsARunningManoeuvreSoNoControlPeriodDrivesAgain) {
  useRobot(8);
  EXPECT_EXIT(
      {
        std::atexit([] {
          rig::advanceMs(300);
          reportPins();
        });
        MOTORDriveRaw(1, 0);  // sets up the motors and the counter board
        VWStraight(1000, 100);
        rig::advanceMs(300);
        if (rig::robot().duty(1) > 0) std::fprintf(stderr, "driving\n");
        std::raise(SIGINT);
        OSWait(1);
        std::exit(99);
      },
      testing::ExitedWithCode(128 + SIGINT), "driving\n.*pins 0 0 0 0\n$");
}

TEST(SafeStop, SaysSoWhenTheBoardDoesNotTakeTheStop) {
  useRobot(7);
  EXPECT_EXIT(
      {
        MOTORDriveRaw(1, 50);
        rig::robot().board().setProbeAnswer(sim::ProbeAnswer::Silent);
        std::raise(SIGTERM);
        OSWait(1);
        std::exit(99);
      },
      testing::ExitedWithCode(128 + SIGTERM),
      "MOTOR: Timeout1\n.*safe stop: the IO board did not take the stop command\n");
}

// On the way out the ready probe gives up after a few tries: a silent board must not hold
// the process for the thousand tries (about a second each) of a normal command.
TEST(SafeStop, ExitWithASilentBoardEndsSoon) {
  useRobot(7);
  EXPECT_EXIT(
      {
        static int64_t exit_at_us = 0;
        std::atexit([] {
          const int64_t seconds = (rig::robot().nowUs() - exit_at_us) / 1'000'000;
          std::fprintf(stderr, "%s\n", seconds < 20 ? "ended soon" : "held on");
        });
        MOTORDriveRaw(1, 50);
        rig::robot().board().setProbeAnswer(sim::ProbeAnswer::Silent);
        exit_at_us = rig::robot().nowUs();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "ended soon\n$");
}

TEST(SafeStop, ASignalTheProcessWasStartedToIgnoreStaysIgnored) {
  useRobot(8);
  EXPECT_EXIT(
      {
        std::signal(SIGHUP, SIG_IGN);
        MOTORDriveRaw(1, 50);
        std::raise(SIGHUP);
        OSWait(1);
        std::fprintf(stderr, "ignored\n");
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^ignored\n$");
}

TEST(SafeStop, ExitWithoutMotorCommandsTouchesNoMotor) {
  useRobot(7);
  EXPECT_EXIT(
      {
        static size_t before = 0;
        std::atexit([] {
          rig::advanceMs(10);  // what is still on the wire lands first
          const bool more = rig::robot().sentToBoard().size() > before;
          std::fprintf(stderr, "%s\n", more ? "sent at the end" : "nothing sent at the end");
        });
        PSDGetRaw(1);
        rig::advanceMs(10);
        before = rig::robot().sentToBoard().size();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^nothing sent at the end\n$");
}

}  // namespace
