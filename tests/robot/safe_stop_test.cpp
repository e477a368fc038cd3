// The safe stop on both back-ends: a stop signal while the motors run, and every other way
// out, leaves both motors at 0. Each case runs in a child process that ends; a report
// registered before the layer's first use runs after the layer's own exit work and prints
// what the motors were last told.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "fakes/fake_board.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_kit.h"
#include "fakes/fake_pwm.h"
#include "robot/8-vomega.h"
#include "robot/psd_sensors.h"
#include "robot/safe_stop.h"
#include "robot/servos_and_motors.h"
#include "robot/timer.h"

namespace {

// The four motor pins' duties, as "pins A+ A- B- B+".
void reportPins() {
  std::fprintf(stderr, "pins %d %d %d %d\n", fake::pwm().dutyOf(1), fake::pwm().dutyOf(2),
               fake::pwm().dutyOf(3), fake::pwm().dutyOf(4));
}

// The drive commands the board took, in order, as "drive m v;".
void reportBoard() {
  std::string text = "board";
  const std::vector<int>& sent = fake::board().sent;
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
  void SetUp() override {
    fake::setIoVersion(8);
    fake::writeHdt("VOMEGA 100 20 1 20 10 20 0\n");
  }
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
  void SetUp() override {
    fake::setIoVersion(7);
    fake::writeHdt("VOMEGA 100 20 1 20 10 20 0\n");
  }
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
  fake::setIoVersion(8);
  fake::writeHdt("VOMEGA 100 20 1 20 10 20 0\n");
  EXPECT_EXIT(
      {
        MOTORDriveRaw(1, 50);
        std::raise(SIGINT);
        OSWait(1);
      },
      testing::ExitedWithCode(128 + SIGINT), "^stop signal: stopping the motors\n$");
}

TEST(SafeStop, WaitsForTheHoldToEndBeforeStopping) {
  fake::setIoVersion(7);
  fake::writeHdt("VOMEGA 100 20 1 20 10 20 0\n");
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
  fake::setIoVersion(8);
  fake::writeHdt("VOMEGA 100 20 1 20 10 20 0\n");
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
        fake::advanceMs(1);
        if (survived) std::fprintf(stderr, "period done\n");
        PSDGetRaw(1);
        std::exit(99);
      },
      testing::ExitedWithCode(128 + SIGHUP), "period done\n.*pins 0 0 0 0\n$");
}

// A manoeuvre left running would drive the motors again from the next control period, even
// while the exit hooks run.
TEST(SafeStop, EndsARunningManoeuvreSoNoControlPeriodDrivesAgain) {
  fake::setIoVersion(8);
  fake::writeHdt("VOMEGA 100 20 1 20 10 20 0\n");
  EXPECT_EXIT(
      {
        std::atexit([] {
          fake::advanceMs(300);
          reportPins();
        });
        MOTORDriveRaw(1, 0);  // sets up the motors and the counter board
        VWStraight(1000, 100);
        fake::advanceMs(300);
        if (fake::pwm().dutyOf(1) > 0) std::fprintf(stderr, "driving\n");
        std::raise(SIGINT);
        OSWait(1);
        std::exit(99);
      },
      testing::ExitedWithCode(128 + SIGINT), "driving\n.*pins 0 0 0 0\n$");
}

TEST(SafeStop, SaysSoWhenTheBoardDoesNotTakeTheStop) {
  fake::setIoVersion(7);
  fake::writeHdt("VOMEGA 100 20 1 20 10 20 0\n");
  EXPECT_EXIT(
      {
        MOTORDriveRaw(1, 50);
        fake::board().ready = false;
        std::raise(SIGTERM);
        OSWait(1);
        std::exit(99);
      },
      testing::ExitedWithCode(128 + SIGTERM),
      "MOTOR: Timeout1\n.*safe stop: the IO board did not take the stop command\n");
}

TEST(SafeStop, ASignalTheProcessWasStartedToIgnoreStaysIgnored) {
  fake::setIoVersion(8);
  fake::writeHdt("VOMEGA 100 20 1 20 10 20 0\n");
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
  fake::setIoVersion(7);
  fake::writeHdt("VOMEGA 100 20 1 20 10 20 0\n");
  EXPECT_EXIT(
      {
        std::atexit([] { std::fprintf(stderr, "sent %zu\n", fake::board().sent.size()); });
        PSDGetRaw(1);
        const size_t before = fake::board().sent.size();
        std::atexit([] {});
        std::fprintf(stderr, "before %zu\n", before);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "before 2\nsent 2\n$");
}

}  // namespace
