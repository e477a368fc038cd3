// Reading the IO board's framed replies (encoder counts and distances) over a real
// pseudo-terminal, with the IO-board model on the master side.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "board_line.h"
#include "robot/safe_stop.h"
#include "robot/serial.h"
#include "robot/servos_and_motors.h"

namespace {

class BoardReply : public board_line::BoardLine {
 protected:
  struct Read {
    int result;
    std::string value;
    bool closed;
  };
  // The board's answer to a text command, read back as a device command's reply.
  Read replyTo(const std::string& answer) {
    onBoard([&] { board_.setTextReply("r", answer); });
    EXPECT_EQ(SERInit(1, 115200, 0), 0);
    SERSend(1, "r\r");
    usleep(20000);
    char value[11];
    int length = 0;
    bool closed = false;
    const int result = BOARDReadReply(value, length, closed);
    SERFlush(1);
    return {result, std::string(value, static_cast<size_t>(length)), closed};
  }
};

// The reply's opening '>' is looked for in 1000 reads, but only in two once a stop is on its
// way: here it comes as the third byte.
TEST_F(BoardReply, ReplyStartIsLookedForInTwoReadsAtAStopSignal) {
  for (int ending : {0, SIGTERM}) {
    SAFESignal = ending;
    const Read read = replyTo("xx>000042>");
    SAFESignal = 0;
    EXPECT_EQ(read.result, ending == 0 ? 0 : 1) << ending;
    EXPECT_EQ(read.value, ending == 0 ? "000042" : "") << ending;
  }
}

// Up to ten characters after the opening '>', ended by the closing one; a value that takes
// all ten has no room left for it, and is no number.
TEST_F(BoardReply, ValueEndsAtTheClosingPromptWithinTenCharacters) {
  struct Case {
    const char* answer;
    const char* value;
    bool closed, number;
  };
  for (const Case c : {Case{">-00012345>", "-00012345", true, true},
                       Case{">1234567890>", "1234567890", false, false},
                       Case{">>", "", true, false}, Case{">+7 >", "+7 ", true, false}}) {
    const Read read = replyTo(c.answer);
    EXPECT_EQ(read.result, 0) << c.answer;
    EXPECT_EQ(read.value, c.value) << c.answer;
    EXPECT_EQ(read.closed, c.closed) << c.answer;
    EXPECT_EQ(
        BOARDDecimalValue(read.value.c_str(), static_cast<int>(read.value.size()), read.closed),
        c.number)
        << c.answer;
  }
}

// The control period reads the count with a bare exchange; a module that lost its board is
// set up again by the main flow alone, so until then the period leaves the line untouched.
TEST_F(BoardReply, ControlPeriodsCountLeavesALostModuleToTheMainFlow) {
  ASSERT_EQ(SERInit(1, 115200, 0), 0);
  MOTORInitialised = 0;
  int count = 12345;
  EXPECT_EQ(ENCODERBoardCount(1, count), 1);
  EXPECT_EQ(count, 12345);
  usleep(20000);
  EXPECT_EQ(onBoard([&] { return counted_.received; }), "");
}

}  // namespace
