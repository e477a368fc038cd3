// The IO-board model in simulated time: what it answers, and when.
#include "sim/devices/io_board.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sim::IoBoard;
using sim::MotorCommand;
using sim::ProbeAnswer;

// Nanoseconds, like every t_ns: the wait between the end of a command and the start of its reply
// on the wire.
constexpr int64_t kLatency = 50'000;
// Wire time of one byte in nanoseconds: ten bits (start, eight data, stop) at 115200 baud take 10
// / 115200 s, which is 86805.6 ns, rounded up.
constexpr int64_t kByte = 86'806;

// What the board's motors, encoders and sensors are wired to in these tests.
struct ScriptedWiring : sim::IoBoardWiring {
  void motorCommand(const MotorCommand& c) override { commands.push_back(c); }
  int16_t encoderCount(int encoder) override {
    // Encoder and distance requests record into the same field, so it holds only the number from
    // the latest request of either kind.
    asked = encoder;
    return count;
  }
  int distanceReading(int sensor) override {
    asked = sensor;
    return reading;
  }
  std::vector<MotorCommand> commands;
  int16_t count = 0;
  int reading = 0;
  int asked = 0;
};

// Every byte carries the same t_ns, so a whole command reaches the board at one instant and the
// reply times depend on the board alone.
void send(IoBoard& board, const std::string& bytes, int64_t t_ns = 0) {
  for (char ch : bytes) board.hostSent(static_cast<uint8_t>(ch), t_ns);
}

// Everything the board has queued for the host, with the arrival times.
struct Reply {
  std::string bytes;
  std::vector<int64_t> times;
};

// Reads each arrival time before taking the byte, because takeByte() moves the queue on to the
// next one. It ends when nextByteTime() is empty, so an unanswered command gives an empty Reply.
Reply drain(IoBoard& board) {
  Reply r;
  while (auto t = board.nextByteTime()) {
    r.times.push_back(*t);
    r.bytes += static_cast<char>(board.takeByte());
  }
  return r;
}

TEST(IoBoardTiming, ReplyStartsAfterLatencyAndTakesWireTimePerByte) {
  IoBoard board;
  send(board, "v\r", 1'000'000);
  Reply r = drain(board);
  ASSERT_EQ(r.bytes, ">1.07>");
  for (size_t k = 0; k < r.times.size(); ++k) {
    // A byte counts as arrived when its last bit is in, hence k + 1. The first is due at 1'000'000
    // + 50'000 + 86'806 = 1'136'806 ns, the sixth at 1'570'836 ns.
    EXPECT_EQ(r.times[k], 1'000'000 + kLatency + static_cast<int64_t>(k + 1) * kByte);
  }
}

TEST(IoBoardTiming, RepliesQueueBehindEachOther) {
  IoBoard board;
  send(board, "\r\r", 0);
  Reply r = drain(board);
  ASSERT_EQ(r.bytes, ">>");
  // Both probes are sent at time 0. The second prompt waits for the first to leave the wire, then
  // follows without another latency.
  EXPECT_EQ(r.times[1] - r.times[0], kByte);
}

struct ProbeCase {
  ProbeAnswer answer;
  const char* reply;
};

class IoBoardProbe : public testing::TestWithParam<ProbeCase> {};

TEST_P(IoBoardProbe, AnswersTheCarriageReturn) {
  IoBoard board;
  board.setProbeAnswer(GetParam().answer);
  send(board, "\r");
  EXPECT_EQ(drain(board).bytes, GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(Modes, IoBoardProbe,
                         testing::Values(ProbeCase{ProbeAnswer::Ready, ">"},
                                         ProbeCase{ProbeAnswer::Refuse, "\n#"},
                                         ProbeCase{ProbeAnswer::OtherBytes, "??"},
                                         ProbeCase{ProbeAnswer::Silent, ""}));

TEST(IoBoardText, CommandsAndTheirReplies) {
  IoBoard board;
  board.setVersion("2.3a");
  board.setTextReply("q", "> 42>");
  // The cases run in order on one board, so each also checks that the one before left no
  // half-typed text. Replies set with setTextReply come back verbatim, while the version text is
  // framed by the board. An unknown word gives "?", and a line feed before the carriage return is
  // ignored.
  const std::pair<const char*, const char*> cases[] = {
      {"v\r", ">2.3a>"}, {"O 0\r", ">"}, {"q\r", "> 42>"}, {"zz\r", "?"}, {"\n\r", ">"}};
  for (auto [command, reply] : cases) {
    send(board, command);
    EXPECT_EQ(drain(board).bytes, reply) << command;
  }
}

TEST(IoBoardText, SilentBoardAnswersNothing) {
  IoBoard board;
  board.setProbeAnswer(ProbeAnswer::Silent);
  send(board, "v\r");
  // Silence covers the binary encoder request too, not just text lines.
  send(board, std::string{'\xE5', '\x01'});
  EXPECT_FALSE(board.nextByteTime());
}

struct MotorCase {
  std::string bytes;
  MotorCommand command;
};

class IoBoardMotor : public testing::TestWithParam<MotorCase> {};

TEST_P(IoBoardMotor, ReachesTheSinkWithoutReply) {
  IoBoard board;
  ScriptedWiring wiring;
  board.wire(wiring);
  send(board, GetParam().bytes);
  // Has to stop the test on failure, since the next check reads commands[0].
  ASSERT_EQ(wiring.commands.size(), 1u);
  EXPECT_EQ(wiring.commands[0], GetParam().command);
  EXPECT_FALSE(board.nextByteTime());
}

using K = MotorCommand::Kind;
// Signedness depends on the command: for Drive, \x9C is 156 - 256 = -100, while for Speed \xFF
// stays 255. No case may hold a zero byte, because the strings are built from C literals and would
// end there.
INSTANTIATE_TEST_SUITE_P(
    Commands, IoBoardMotor,
    testing::Values(MotorCase{"\xED\x02\x9C", {K::Drive, 2, -100}},
                    MotorCase{"\xED\x01\x64", {K::Drive, 1, 100}},
                    // Argument bytes are raw: a carriage return among them is no probe.
                    MotorCase{"\xED\x0D\x0D", {K::Drive, 13, 13}},
                    MotorCase{"\xCD\x01\xFF", {K::Speed, 1, 255}},
                    MotorCase{"\xE4\x01\x0A\x0B\x0C", {K::Pid, 1, 0, 10, 11, 12}},
                    MotorCase{"\xC4\x02", {K::PidOff, 2}},
                    // A command byte drops a text line that was being typed.
                    MotorCase{"v\xC4\x02", {K::PidOff, 2}}));

TEST(IoBoardReadings, EncoderCountIsFramedSignedDecimal) {
  IoBoard board;
  ScriptedWiring wiring;
  // The lowest 16-bit value, whose magnitude does not fit in an int16_t, so formatting by negating
  // it in that type would go wrong.
  wiring.count = -32768;
  board.wire(wiring);
  send(board, std::string{'\xE5', '\x02'});
  EXPECT_EQ(drain(board).bytes, "\r\n>-32768>");
  EXPECT_EQ(wiring.asked, 2);
}

TEST(IoBoardReadings, DistanceIsSixDigitsClamped) {
  IoBoard board;
  ScriptedWiring wiring;
  board.wire(wiring);
  // One value in range, padded with zeros, then one beyond each end: 1234567 is held at 999999 and
  // -5 at 0, so the field stays six digits wide.
  const std::pair<int, const char*> cases[] = {
      {123, "\r\n>000123>"}, {1234567, "\r\n>999999>"}, {-5, "\r\n>000000>"}};
  for (auto [value, reply] : cases) {
    wiring.reading = value;
    send(board, std::string{'\xF0', '\x01'});
    EXPECT_EQ(drain(board).bytes, reply) << value;
  }
}

TEST(IoBoardReadings, DroppedPendingBytesNeverArrive) {
  IoBoard board;
  send(board, "v\r");
  board.dropPendingToHost();
  EXPECT_FALSE(board.nextByteTime());
  // The later prompt must come alone, which shows that the six dropped version bytes are gone and
  // that the board still answers afterwards.
  send(board, "\r", 10'000'000);
  EXPECT_EQ(drain(board).bytes, ">");
}

}  // namespace
