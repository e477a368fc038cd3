// Repeated failure messages: the first as it stands, repeats within a second counted, at most
// one line a second saying how many were dropped, and the count still pending said at exit.
// Time is the simulated machine's, moved by hand; each case needs a fresh process, as every
// case of the robot layer's tests does.
#include <gtest/gtest.h>

#include <string>

#include "rig/capture_output.h"
#include "rig/sim_robot.h"
#include "robot/message_repeats.h"

namespace {

using rig::stderrOf;
using rig::stdoutOf;

void advanceUs(int64_t us) {
  rig::robot().advanceUs(us);
}

class MessageRepeats : public testing::Test {
 protected:
  void SetUp() override { rig::SimRobot::install(8); }
};
class MessageRepeatsAtExit : public MessageRepeats {};

TEST_F(MessageRepeats, FirstAsItStandsThenOneCountLineASecond) {
  const std::string err = stderrOf([] {
    MSGPrint(stderr, "error opening port %s\n", "/dev/A");
    for (int i = 0; i < 500; ++i) {
      advanceUs(1000);
      MSGPrint(stderr, "error opening port %s\n", "/dev/A");
    }
    advanceUs(500'000);
    MSGPrint(stderr, "error opening port %s\n", "/dev/A");  // 1.0 s after the first
    MSGPrint(stderr, "error opening port %s\n", "/dev/A");
  });
  EXPECT_EQ(err,
            "error opening port /dev/A\n"
            "dropped 501 repeats of: error opening port /dev/A\n");
}

TEST_F(MessageRepeats, ATextWithoutALineEndKeepsItAndItsCountGoesToErrorOnAFreshLine) {
  std::string err;
  const std::string out = stdoutOf([&err] {
    err = stderrOf([] {
      MSGPrint(stdout, "Invalid usb port number (1-4)");
      MSGPrint(stderr, "No HDT file present");
      MSGPrint(stdout, "Invalid usb port number (1-4)");
      advanceUs(1'000'000);
      MSGPrint(stdout, "Invalid usb port number (1-4)");
      std::fflush(stdout);
    });
  });
  EXPECT_EQ(out, "Invalid usb port number (1-4)");
  EXPECT_EQ(err, "No HDT file present\ndropped 2 repeats of: Invalid usb port number (1-4)\n");
}

TEST_F(MessageRepeats, AfterAQuietSecondTheTextItselfComesAgain) {
  const std::string err = stderrOf([] {
    MSGPrint(stderr, "MOTOR: Timeout%d\n", 1);
    advanceUs(1'000'000);
    MSGPrint(stderr, "MOTOR: Timeout%d\n", 1);
    advanceUs(999'999);
    MSGPrint(stderr, "MOTOR: Timeout%d\n", 1);  // within the second: counted
  });
  EXPECT_EQ(err, "MOTOR: Timeout1\nMOTOR: Timeout1\n");
}

TEST_F(MessageRepeats, TextsAreFollowedApartAndLineEndsInsideACountLineAreBlanks) {
  const std::string err = stderrOf([] {
    for (int i = 0; i < 4; ++i) {  // at 0, 0.4, 0.8 and 1.2 s
      MSGPrint(stderr, "ENCODER: Timeout Check1\n");
      MSGPrint(stderr, "two\nlines\n");
      advanceUs(400'000);
    }
  });
  EXPECT_EQ(err,
            "ENCODER: Timeout Check1\n"
            "two\nlines\n"
            "dropped 3 repeats of: ENCODER: Timeout Check1\n"
            "dropped 3 repeats of: two lines\n");
}

TEST_F(MessageRepeats, TheStalestTextMakesWayWithItsCountSaid) {
  const std::string err = stderrOf([] {
    MSGPrint(stderr, "stale\n");
    MSGPrint(stderr, "stale\n");
    advanceUs(1);
    for (int i = 0; i < 16; ++i) MSGPrint(stderr, "fresh %d\n", i);
    MSGPrint(stderr, "stale\n");  // followed anew: printed as it stands
  });
  std::string expected = "stale\n";
  for (int i = 0; i < 15; ++i) expected += "fresh " + std::to_string(i) + "\n";
  expected += "dropped 1 repeats of: stale\nfresh 15\nstale\n";
  EXPECT_EQ(err, expected);
}

void repeatAndExit() {
  MSGPrint(stderr, "PSD: Timeout Receive!!!\n");
  MSGPrint(stderr, "PSD: Timeout Receive!!!\n");
  MSGPrint(stderr, "PSD: Timeout Receive!!!\n");
  std::exit(3);
}

TEST_F(MessageRepeatsAtExit, ThePendingCountIsSaid) {
  EXPECT_EXIT(repeatAndExit(), testing::ExitedWithCode(3),
              "^PSD: Timeout Receive!!!\ndropped 2 repeats of: PSD: Timeout Receive!!!\n$");
}

}  // namespace
