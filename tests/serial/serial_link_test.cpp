// The serial link over a real pseudo-terminal, with the IO-board model on the master side.
// Real time: the board answers within a millisecond or two; the link waits 100 ms for a text
// reply, so the margins are wide.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board_line.h"
#include "kit.h"
#include "raw_line.h"
#include "robot/safe_stop.h"
#include "robot/serial.h"
#include "sim/devices/io_board.h"
#include "sim/devices/pty_server.h"

namespace {

using sim::ProbeAnswer;

class SerialLink : public board_line::BoardLine {
 protected:
  termios lineSettings() const {
    termios tio{};
    EXPECT_EQ(tcgetattr(fd, &tio), 0);
    return tio;
  }

  // A second board on a pseudo-terminal of its own, which interface 1 now names.
  void replugElsewhere() {
    auto server = sim::PtyServer::start(counted_);
    ASSERT_TRUE(server) << server.message();
    server_ = std::move(*server);
    std::snprintf(USBPATH1, sizeof USBPATH1, "%s", server_->slavePath().c_str());
  }
};

struct BaudCase {
  int baud;
  speed_t speed;
};

class SerialBaud : public SerialLink, public testing::WithParamInterface<BaudCase> {};

TEST_P(SerialBaud, OpensRaw8N1AtTheRate) {
  ASSERT_EQ(SERInit(1, GetParam().baud, 0), 0);
  EXPECT_EQ(SERType, 1);
  EXPECT_EQ(SERBaud[1], GetParam().baud);
  termios tio = lineSettings();
  EXPECT_EQ(cfgetospeed(&tio), GetParam().speed);
  EXPECT_EQ(cfgetispeed(&tio), GetParam().speed);
  expectRawLine(tio);
}

INSTANTIATE_TEST_SUITE_P(Rates, SerialBaud,
                         testing::Values(BaudCase{115200, B115200}, BaudCase{9600, B9600},
                                         BaudCase{230400, B230400}, BaudCase{50, B50},
                                         BaudCase{1800, B1800}));

TEST_F(SerialLink, BadRateLeavesThePortOpenButUnconfigured) {
  // This message goes to standard output, while the one for a bad interface goes to standard
  // error.
  auto printed = kit::printedBy([] { EXPECT_EQ(SERInit(1, 9601, 0), 1); });
  EXPECT_EQ(printed.out, "invalid baud rate!!!\n");
  EXPECT_EQ(SERType, 1);
  ASSERT_GE(fd, 0);
  EXPECT_NE(lineSettings().c_lflag & ICANON, 0u);  // still the kernel's defaults
}

TEST_F(SerialLink, BadInterfaceChangesNothing) {
  ASSERT_EQ(SERInit(1, 115200, 0), 0);
  int current = fd;
  // The interface number is checked before the current link is touched, so the open port stays
  // usable.
  auto printed = kit::printedBy([] { EXPECT_EQ(SERInit(5, 115200, 0), 1); });
  EXPECT_EQ(printed.err, "incorrect interface, 5 invalid\n");
  EXPECT_EQ(SERType, 1);
  EXPECT_EQ(fd, current);
}

TEST_F(SerialLink, ReopenMakesTheNewDescriptorCurrentAndClosesTheOld) {
  ASSERT_EQ(SERInit(1, 115200, 0), 0);
  int first = fd;
  ASSERT_EQ(SERInit(1, 9600, 0), 0);
  // The kernel hands out the lowest free number, so a different one means that the new port was
  // opened while the old one was still open.
  EXPECT_NE(fd, first);
  EXPECT_EQ(fcntl(first, F_GETFD), -1);  // closed, not leaked
  termios tio = lineSettings();
  EXPECT_EQ(cfgetospeed(&tio), B9600);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(SERInit(1, 115200, 0), 0);
  // With the old port closed after each open, fd only moves between a few low numbers. Leaking one
  // descriptor per round would push it up by about fifty.
  EXPECT_LE(fd, first + 1);
}

// The board's line goes away under the open port (the master side closes: every write of
// the old descriptor then fails with EIO, as with an unplugged USB board, even once it is
// back). The descriptor is dropped, and the next operation opens the device anew.
TEST_F(SerialLink, DeadDescriptorIsDroppedAndTheNextOperationReopens) {
  ASSERT_EQ(SERCheck(1), 0);
  const int dead = fd;
  server_.reset();
  EXPECT_EQ(SERSendChar(1, '\r'), 1);
  EXPECT_LT(fd, 0);
  EXPECT_EQ(SERType, -1);
  EXPECT_EQ(fcntl(dead, F_GETFD), -1);  // closed, not leaked

  replugElsewhere();
  EXPECT_EQ(SERCheck(1), 0);
  EXPECT_EQ(SERType, 1);
  EXPECT_GE(fd, 0);
}

TEST_F(SerialLink, SupersededDescriptorIsClosedAlsoWhenTheNewOpenFails) {
  struct Case {
    const char* what;
    std::string path;
    const char* message;
  };
  for (const Case& c : {Case{"missing", "/nonexistent/tty", "error opening port"},
                        Case{"too long", "/dev/" + std::string(120, 'p'), "too long"}}) {
    ASSERT_EQ(SERInit(1, 115200, 0), 0) << c.what;
    const int superseded = fd;
    std::snprintf(USBPATH1, sizeof USBPATH1, "%s", c.path.c_str());
    auto printed = kit::printedBy([] { EXPECT_EQ(SERInit(1, 115200, 0), 1); });
    EXPECT_NE(printed.err.find(c.message), std::string::npos) << c.what << ": " << printed.err;
    EXPECT_LT(fd, 0) << c.what;
    EXPECT_EQ(fcntl(superseded, F_GETFD), -1) << c.what;  // closed, not leaked
    std::snprintf(USBPATH1, sizeof USBPATH1, "%s", server_->slavePath().c_str());
  }
}

// Once a stop is on its way, a silent board must not hold it up for the probe's 1000 tries
// (1 s each): three tries, then the probe gives up.
TEST_F(SerialLink, ProbeOfASilentBoardGivesUpAfterThreeTriesAtAStopSignal) {
  onBoard([&] { board_.setProbeAnswer(ProbeAnswer::Silent); });
  ASSERT_EQ(SERInit(1, 115200, 0), 0);
  SERProbeTries = 8;  // a probe that ignored the stop would make all 8
  SAFESignal = SIGTERM;
  const int result = SERCheck(1);
  SAFESignal = 0;
  SERProbeTries = 1000;
  EXPECT_EQ(result, 1);
  EXPECT_EQ(onBoard([&] { return counted_.returns; }), 3);
}

// Started as a session leader (a service at boot has no terminal), the program must not
// take the board's line for its controlling terminal: unplugging the board would then hang
// it up with SIGHUP.
void openTheBoardAsASessionLeader() {
  if (setsid() < 0) std::_Exit(2);
  if (SERInit(1, 115200, 0) != 0) std::_Exit(3);
  const int terminal = open("/dev/tty", O_RDWR);
  std::_Exit(terminal < 0 ? 0 : 1);
}

TEST_F(SerialLink, BoardLineNeverBecomesTheControllingTerminal) {
  EXPECT_EXIT(openTheBoardAsASessionLeader(), testing::ExitedWithCode(0), "");
}

TEST_F(SerialLink, CarriageReturnsFromTheBoardArriveUnchanged) {
  onBoard([&] { board_.setTextReply("crlf", ">\r\n\r>"); });
  ASSERT_EQ(SERInit(1, 115200, 0), 0);
  SERSend(1, "crlf\r");
  std::string got;
  // Bounded at five receives, so a lost byte fails the comparison below and cannot hang the test.
  for (int i = 0; i < 5 && got.size() < 5; ++i) got += static_cast<char>(SERReceiveChar(1));
  EXPECT_EQ(got, ">\r\n\r>");
}

struct ProbeCase {
  ProbeAnswer answer;
  int result;
  bool portStaysOpen;
  int probes;  // carriage returns the board received
};

class SerialProbe : public SerialLink, public testing::WithParamInterface<ProbeCase> {};

TEST_P(SerialProbe, AnswersAsTheBoardDoes) {
  onBoard([&] { board_.setProbeAnswer(GetParam().answer); });
  ASSERT_EQ(SERInit(1, 115200, 0), 0);
  EXPECT_EQ(SERCheck(1), GetParam().result);
  if (GetParam().portStaysOpen) {
    EXPECT_EQ(SERType, 1);
    EXPECT_GE(fd, 0);
  } else {
    EXPECT_EQ(SERType, -1);
    EXPECT_LT(fd, 0);
  }
  EXPECT_EQ(onBoard([&] { return counted_.returns; }), GetParam().probes);
}

// A board that answers only other bytes is not speaking the protocol: the probe gives up
// after ten such answers in a row instead of making all its 1000 tries.
INSTANTIATE_TEST_SUITE_P(Boards, SerialProbe,
                         testing::Values(ProbeCase{ProbeAnswer::Ready, 0, true, 1},
                                         ProbeCase{ProbeAnswer::Refuse, 1, true, 1},
                                         ProbeCase{ProbeAnswer::OtherBytes, 1, false, 10}));

// A board that answers every probe at once with two blanks, which read as the time-outs of
// a silent board: neither a prompt, nor a refusal, nor garbage.
class BlankBoard : public sim::SerialDevice {
 public:
  void hostSent(uint8_t byte, int64_t t_ns) override {
    if (byte != '\r') return;
    ++probes;
    pending_.push_back(t_ns + 100'000);
    pending_.push_back(t_ns + 200'000);
  }
  std::optional<int64_t> nextByteTime() const override {
    if (pending_.empty()) return std::nullopt;
    return pending_.front();
  }
  uint8_t takeByte() override {
    pending_.pop_front();
    return ' ';
  }
  void dropPendingToHost() override { pending_.clear(); }

  int probes = 0;

 private:
  std::deque<int64_t> pending_;
};

TEST_F(SerialLink, ProbeOfABoardThatNeverAnswersMakesAllItsThousandTries) {
  BlankBoard blank;
  auto server = sim::PtyServer::start(blank);
  ASSERT_TRUE(server) << server.message();
  ASSERT_EQ(SERGetPaths(), 0);
  std::snprintf(USBPATH1, sizeof USBPATH1, "%s", (*server)->slavePath().c_str());
  EXPECT_EQ(SERCheck(1), 1);
  EXPECT_LT(fd, 0);
  EXPECT_EQ((*server)->withDevice([&] { return blank.probes; }), 1000);
}

TEST_F(SerialLink, ProbeOpensTheInterfaceItself) {
  // No SERInit here: from the reset state, the probe has to load the paths and open the port on
  // its own.
  EXPECT_EQ(SERCheck(1), 0);
  EXPECT_EQ(SERType, 1);
}

TEST_F(SerialLink, ClosedInterfaceReopensWithItsRecordedSettings) {
  ASSERT_EQ(SERInit(1, 57600, 7), 0);
  EXPECT_EQ(SERClose(1), 0);
  EXPECT_EQ(SERType, -1);
  EXPECT_LT(fd, 0);
  // Sending on the closed interface opens it again from SERBaud[1] and SERHandshake[1], so those
  // entries must survive SERClose.
  EXPECT_EQ(SERSendChar(1, '\r'), 0);
  EXPECT_EQ(SERType, 1);
  EXPECT_EQ(SERHandshake[1], 7);
  termios tio = lineSettings();
  EXPECT_EQ(cfgetospeed(&tio), B57600);
  // The prompt answers the '\r' above, which shows that the byte that caused the reopening was
  // itself sent.
  EXPECT_EQ(SERReceiveChar(1), '>');
}

TEST_F(SerialLink, ReceiveFillsAtMostSizeLessOneAndTerminates) {
  onBoard([&] { board_.setTextReply("long", ">abcdefgh>"); });
  ASSERT_EQ(SERInit(1, 115200, 0), 0);
  SERSend(1, "long\r");
  usleep(20000);
  char buf[5];
  std::memset(buf, 'z', sizeof buf);
  EXPECT_EQ(SERReceive(1, buf, sizeof buf), 4);
  EXPECT_STREQ(buf, ">abc");
  // No room even for the terminator: nothing is read, and the port stays as it was.
  for (int size : {0, -5}) {
    EXPECT_EQ(SERReceive(1, buf, size), -1) << size;
    EXPECT_STREQ(buf, ">abc") << size;
    EXPECT_EQ(SERType, 1) << size;
    EXPECT_GE(fd, 0) << size;
  }
}

// The board's motor drivers, as the binary commands reach them.
struct RecordedMotors : sim::IoBoardWiring {
  void motorCommand(const sim::MotorCommand& c) override { commands.push_back(c); }
  int16_t encoderCount(int) override { return 0; }
  int distanceReading(int) override { return 0; }
  std::vector<sim::MotorCommand> commands;
};

// Command bytes go out with all eight bits, each the low 8 bits of the value given.
TEST_F(SerialLink, BytesGoOutWithAllEightBits) {
  static RecordedMotors motors;  // outlives the board's use of it
  onBoard([&] { board_.wire(motors); });
  ASSERT_EQ(SERInit(1, 115200, 0), 0);
  for (int byte : {0xED, 2, -100}) EXPECT_EQ(SERSendChar(1, byte), 0);
  usleep(20000);
  const auto commands = onBoard([&] { return motors.commands; });
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], (sim::MotorCommand{sim::MotorCommand::Kind::Drive, 2, -100}));
}

TEST_F(SerialLink, UnusableDescriptorFailsAtOnce) {
  kit::setUsbOutput("usb-Kit_IOBoard_01-if00:/nonexistent/tty\n");
  // The expected text is a single line, so the calls after the failed SERInit must give up without
  // trying the open again. The failed SERReceive still has to empty the buffer, so that old text
  // is not taken for a reply.
  auto printed = kit::printedBy([] {
    EXPECT_EQ(SERInit(1, 115200, 0), 1);
    EXPECT_EQ(SERSendChar(1, 'x'), 1);
    EXPECT_EQ(SERReceiveChar(1), ' ');
    char buf[8] = "old";
    EXPECT_LT(SERReceive(1, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
  });
  EXPECT_EQ(printed.err, "error opening port /nonexistent/tty\n");
}

TEST_F(SerialLink, FlushDiscardsTheRestOfAReply) {
  // 2000 bytes take about 174 ms on the wire; the flush comes after about 20 ms.
  onBoard([&] { board_.setTextReply("flood", std::string(2000, 'f')); });
  ASSERT_EQ(SERInit(1, 115200, 0), 0);
  SERSend(1, "flood\r");
  usleep(20000);
  SERFlush(1);
  // Longer than the whole reply takes, so whatever was still on its way at the flush would be
  // readable by now.
  usleep(300000);
  char buf[4096];
  int n = SERReceive(1, buf, sizeof buf);
  // At the flush about 230 bytes (20 ms / 86.8 us) have been sent. Throwing away only those would
  // leave some 1770 to read, so staying under 1000 means the rest was stopped too.
  EXPECT_LT(n, 1000);
}

TEST_F(SerialLink, TextCommandNeedsAPromptAsTheFirstByte) {
  onBoard([&] {
    board_.setTextReply("bad", "no");
    board_.setTextReply("late", "no>");
  });
  ASSERT_EQ(SERInit(1, 115200, 0), 0);
  EXPECT_EQ(SERCommand("O 0\r"), 0);
  for (const std::string reply : {"no", "no>"}) {
    const std::string command = reply == "no" ? "bad\r" : "late\r";
    auto printed = kit::printedBy([&] { EXPECT_EQ(SERCommand(command.c_str()), 1); });
    std::string once = "error: repeat cmd: " + command + "; reply: " + reply + "\n";
    EXPECT_EQ(printed.err, once + once + once + once + once);
  }
}

// A reply that does not parse may be followed by more of itself; the rest is discarded
// before the next try, so it is not read as that try's reply.
TEST_F(SerialLink, EveryMalformedReplyIsFollowedByADiscard) {
  onBoard([&] { board_.setTextReply("q", ">x>"); });
  ASSERT_EQ(SERInit(1, 115200, 0), 0);
  int a = 0;
  kit::printedBy([&] { EXPECT_EQ(SERComRet1("q\r", a), 1); });
  EXPECT_EQ(onBoard([&] { return counted_.discards; }), 5);
}

struct ReplyCase {
  int kind;
  const char* reply;
  int result;
  int a;             // kind 1 and 2: the first value
  const char* text;  // kind 4
  int converted;     // fields converted, in the failure message
};

class SerialComRet : public SerialLink, public testing::WithParamInterface<ReplyCase> {};

TEST_P(SerialComRet, ParsesTheReply) {
  const ReplyCase& c = GetParam();
  onBoard([&] { board_.setTextReply("q", c.reply); });
  ASSERT_EQ(SERInit(1, 115200, 0), 0);
  // -99 marks a value that was never converted, as the ">x>" case expects.
  int a = -99, b = -99, cc = -99;
  char text[8] = "";
  kit::Printed printed =
      kit::printedBy([&] { EXPECT_EQ(SERComRet("q\r", c.kind, a, b, cc, text), c.result); });
  if (c.kind == 4) {
    EXPECT_STREQ(text, c.text);
  } else {
    EXPECT_EQ(a, c.a);
  }
  if (c.result == 0) {
    EXPECT_EQ(printed.err, "");
  } else {
    std::string once = "error repeat cmd (read " + std::to_string(c.converted) + " values of " +
                       std::to_string(c.kind) + "): q\r\nreply: " + c.reply + "\n";
    EXPECT_EQ(printed.err, once + once + once + once + once);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, SerialComRet,
    testing::Values(ReplyCase{1, "> 42>", 0, 42, "", 3}, ReplyCase{1, ">-7>", 0, -7, "", 3},
                    ReplyCase{1, ">\r\n\t42>", 0, 42, "", 3},  // any white space before it
                    ReplyCase{1, ">42 >", 1, 42, "", 3},       // closing character is the blank
                    ReplyCase{1, ">42", 1, 42, "", 2}, ReplyCase{1, ">x>", 1, -99, "", 1},
                    ReplyCase{1, ">99999999999>", 1, -99, "", 1},  // outside int: unconverted
                    ReplyCase{1, "#42>", 1, 42, "", 3}, ReplyCase{2, ">1 -2>", 0, 1, "", 4},
                    ReplyCase{2, ">12>", 1, 12, "", 2}, ReplyCase{4, ">2.10>", 0, 0, "2.10", 6},
                    ReplyCase{4, ">ab>", 1, 0, "ab>", 4}, ReplyCase{4, ">abcd", 1, 0, "abcd", 5},
                    ReplyCase{4, ">2.10x", 1, 0, "2.10", 6},  // the closing byte is not '>'
                    ReplyCase{4, "x2.10>", 1, 0, "2.10", 6}));

TEST_F(SerialLink, ComRetWrappersFillTheirTargets) {
  onBoard([&] {
    board_.setTextReply("one", ">5>");
    board_.setTextReply("two", ">8 9>");
    board_.setTextReply("three", ">1 2 3>");
  });
  ASSERT_EQ(SERInit(1, 115200, 0), 0);
  int a = 0, b = 0, c = 0;
  EXPECT_EQ(SERComRet1("one\r", a), 0);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(SERComRet2("two\r", a, b), 0);
  EXPECT_EQ(a * 10 + b, 89);
  EXPECT_EQ(SERComRet3("three\r", a, b, c), 0);
  EXPECT_EQ(a * 100 + b * 10 + c, 123);
  char text[5];
  EXPECT_EQ(SERComRet4("v\r", text), 0);
  EXPECT_STREQ(text, "1.07");
}

TEST_F(SerialLink, VersionTextIsTerminatedEvenWhenTheReplyStartsWithAZeroByte) {
  // The length is given because the string would otherwise end at its leading zero byte.
  onBoard([&] { board_.setTextReply("z", std::string("\0abcd>", 6)); });
  ASSERT_EQ(SERInit(1, 115200, 0), 0);
  char text[8] = "wxyzQQQ";
  kit::printedBy([&] { EXPECT_EQ(SERComRet4("z\r", text), 1); });
  // The reply reads as an empty string, so no character is converted and "wxyz" stays. Only
  // text[4] is written, which cuts off the "QQQ".
  EXPECT_STREQ(text, "wxyz");
}

TEST_F(SerialLink, UnknownReplyKindFailsAtOnce) {
  ASSERT_EQ(SERInit(1, 115200, 0), 0);
  int a = 0, b = 0, c = 0;
  // One message and not five: the kind is rejected without any retry. The null text pointer is
  // acceptable here because no kind that fills it is chosen.
  auto printed = kit::printedBy([&] { EXPECT_EQ(SERComRet("v\r", 5, a, b, c, nullptr), 1); });
  EXPECT_EQ(printed.err, "SERCmd 5 parameters\n");
}

}  // namespace
