// Reading the IO board's framed replies (encoder counts and distances) over a real
// pseudo-terminal, with the IO-board model on the master side.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "board_line.h"
#include "robot/safe_stop.h"
#include "robot/serial.h"
#include "robot/servos_and_motors.h"

namespace {

class BoardReply : public board_line::BoardLine {};

// The reply's opening '>' is looked for in 1000 reads, but only in two once a stop is on its
// way: here it comes as the sixth byte.
TEST_F(BoardReply, ReplyStartIsLookedForInTwoReadsAtAStopSignal) {
  onBoard([&] { board_.setTextReply("late", "xxxxx>000042>"); });
  for (int ending : {0, SIGTERM}) {
    ASSERT_EQ(SERInit(1, 115200, 0), 0);
    SERSend(1, "late\r");
    usleep(20000);
    SAFESignal = ending;
    char value[11];
    int length = 0;
    bool closed = false;
    const int result = BOARDReadReply(value, length, closed);
    SAFESignal = 0;
    EXPECT_EQ(result, ending == 0 ? 0 : 1) << ending;
    EXPECT_STREQ(value, ending == 0 ? "000042" : "") << ending;
    SERFlush(1);
  }
}

}  // namespace
