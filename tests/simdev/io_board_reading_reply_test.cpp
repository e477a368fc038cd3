// The IO board's reading replies replaced through its back door: what the host then gets for
// an encoder or distance command, while motor commands and the prompt stay the firmware's.
#include <gtest/gtest.h>

#include <string>

#include "machine_fixture.h"
#include "sim/devices/io_board.h"
#include "sim/devices/io_board_world.h"

namespace {

using sim::IoBoard;

// Everything the board has queued for the host, in order.
std::string replyOf(IoBoard& board, std::initializer_list<uint8_t> command) {
  for (uint8_t byte : command) board.hostSent(byte, 0);
  std::string bytes;
  while (board.nextByteTime()) bytes += static_cast<char>(board.takeByte());
  return bytes;
}

class ReadingReply : public testing::Test {
 protected:
  ReadingReply() { board_.wire(wiring_); }
  simtest::ScriptedPhysics world_;
  sim::IoBoardWorld wiring_{world_, 0.0, sim::RandomStream(1, sim::Stream::TestScript)};
  IoBoard board_;
};

TEST_F(ReadingReply, ReplacesEveryEncoderAndDistanceReplyUntilTakenBack) {
  world_.pulses = {250, 0};
  world_.ranges = {87.0, 0.0, 0.0, 0.0};
  ASSERT_EQ(replyOf(board_, {0xE5, 1}), "\r\n>250>");
  ASSERT_EQ(replyOf(board_, {0xF0, 1}), "\r\n>000087>");

  board_.setReadingReply("\r\n>12345>");
  EXPECT_EQ(replyOf(board_, {0xE5, 1}), "\r\n>12345>");
  EXPECT_EQ(replyOf(board_, {0xF0, 3}), "\r\n>12345>");
  board_.setReadingReply("");
  EXPECT_EQ(replyOf(board_, {0xF0, 1}), "") << "an empty reply is none at all";
  EXPECT_EQ(replyOf(board_, {'\r'}), ">") << "the prompt is the firmware's own";

  board_.setReadingReply(std::nullopt);
  EXPECT_EQ(replyOf(board_, {0xE5, 1}), "\r\n>250>");
}

TEST_F(ReadingReply, LeavesMotorCommandsAlone) {
  board_.setReadingReply("x");
  EXPECT_EQ(replyOf(board_, {0xED, 2, 0xE5}), "") << "0xE5 here is the drive's speed byte";
  EXPECT_EQ(world_.duties[1][1], 27);
}

}  // namespace
