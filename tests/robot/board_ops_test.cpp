// The device operations: the IO board's binary commands and replies (IO version 7), and
// their forwarding to the direct-wired back-end (IO version 8).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fakes/capture_output.h"
#include "fakes/fake_board.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_i2c.h"
#include "fakes/fake_kit.h"
#include "fakes/fake_pwm.h"
#include "robot/psd_sensors.h"
#include "robot/servos_and_motors.h"
#include "robot/timer.h"

namespace {

using fake::stderrOf;
using fake::stdoutOf;

// The fixture selects IO version 7, so the calls take the serial path into the fake board, and
// writes a description entry before the test body runs, since modules initialise themselves on
// first use.
class Board : public testing::Test {
 protected:
  void SetUp() override {
    fake::setIoVersion(7);
    fake::writeHdt("VOMEGA 100 20 1 20 10 20 0\n");
  }
  // The fake counts a probe as unheld when SERCheck runs with the clock tick neither held nor in
  // progress. Zero here means that each exchange of the test kept the periodic work off the serial
  // line, so a new device operation must take the hold before it probes.
  void TearDown() override { EXPECT_EQ(fake::board().unheld_checks, 0); }
  static std::vector<int>& sent() { return fake::board().sent; }
};

struct CommandCase {
  const char* name;
  std::function<int()> call;
  std::vector<int> bytes;
};

void PrintTo(const CommandCase& c, std::ostream* os) {
  *os << c.name;
}

class Command : public Board, public testing::WithParamInterface<CommandCase> {};

// No module is initialised beforehand, so the single command must open the port, ask for the
// version once and probe once by itself. SERCheck adds nothing to sent(), which therefore holds
// the command's own bytes and nothing else.
TEST_P(Command, SendsItsBytesAfterTheProbe) {
  EXPECT_EQ(GetParam().call(), 0);
  EXPECT_EQ(sent(), GetParam().bytes);
  EXPECT_EQ(fake::board().checks, 1);
  EXPECT_EQ(fake::board().inits, 1);
  EXPECT_EQ(fake::versionProbes(), 1);
}

// Expected bytes are the opcode, the motor number and then the arguments. A negative speed travels
// as its two's complement byte: -100 becomes 256 - 100 = 156, or 0x9C.
INSTANTIATE_TEST_SUITE_P(
    Cases, Command,
    testing::Values(
        CommandCase{"DriveRaw", [] { return MOTORDriveRaw(2, -100); }, {0xED, 0x02, 0x9C}},
        CommandCase{"Speed", [] { return MOTORSpeed(1, 300); }, {0xCD, 0x01, 0x2C}},
        CommandCase{"Pid", [] { return MOTORPID(2, 10, 5, 1); }, {0xE4, 0x02, 0x0A, 0x05, 0x01}},
        CommandCase{"PidOff", [] { return MOTORPIDOff(1); }, {0xC4, 0x01}}),
    [](const auto& info) { return std::string(info.param.name); });

// The field on_stdout selects the stream that must carry the message, and the other stream must
// stay empty. The field closes tells whether the failure also closes the port.
struct ProbeFailureCase {
  const char* name;
  std::function<int()> call;
  int result;
  const char* message;
  bool on_stdout;
  bool closes;
};

void PrintTo(const ProbeFailureCase& c, std::ostream* os) {
  *os << c.name;
}

class ProbeFailure : public Board, public testing::WithParamInterface<ProbeFailureCase> {};

// Both modules are initialised while the board still answers. The failure then comes from the
// probe before the command and not from opening the port, which has its own results.
TEST_P(ProbeFailure, ReportsClearsTheFlagAndSendsNothing) {
  const ProbeFailureCase c = GetParam();
  ASSERT_EQ(MOTORInit(), 0);
  ASSERT_EQ(PSDInit(), 0);
  fake::board().ready = false;
  int result = 0;
  std::string out;
  // The captures are nested so that one call yields the text of both streams. The action returns
  // nothing, so the result comes out through the reference capture.
  const std::string err = stderrOf([&] { out = stdoutOf([&] { result = c.call(); }); });
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(c.on_stdout ? out : err, c.message);
  EXPECT_EQ(c.on_stdout ? err : out, "");
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(fake::board().closes, c.closes ? 1 : 0);
  // A case touches either the motor or the PSD module, so one cleared flag of the two is enough.
  // The cleared flag is what makes the next call initialise again.
  EXPECT_EQ(MOTORInitialised == 0 || PSDInitialised == 0, true);
}

// The motor commands return 1, print to stderr and leave the port open. The calls that read or
// reset a value return -1, print to stdout and close it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeFailure,
    testing::Values(ProbeFailureCase{"DriveRaw", [] { return MOTORDriveRaw(1, 10); }, 1,
                                     "MOTOR: Timeout1\n", false, false},
                    ProbeFailureCase{"Pid", [] { return MOTORPID(1, 1, 1, 1); }, 1,
                                     "MOTOR: Timeout2\n", false, false},
                    ProbeFailureCase{"PidOff", [] { return MOTORPIDOff(1); }, 1,
                                     "MOTOR: Timeout3\n", false, false},
                    ProbeFailureCase{"Speed", [] { return MOTORSpeed(1, 10); }, 1,
                                     "MOTOR: Timeout4\n", false, false},
                    ProbeFailureCase{"Read", [] { return ENCODERRead(1); }, -1,
                                     "ENCODER: Timeout Check1\n", true, true},
                    ProbeFailureCase{"Reset", [] { return ENCODERReset(1); }, -1,
                                     "ENCODER: Timeout Check3\n", true, true},
                    ProbeFailureCase{"Psd", [] { return PSDGetRaw(1); }, -1,
                                     "PSD: Timeout Check!!!\n", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Here the probe succeeds but the fake queues no reply, so the receive loop sees blanks until it
// gives up. Unlike a failed probe, this leaves both flags set and the port open, and the next call
// goes on without a new initialisation.
TEST_F(Board, MissingReplyStartIsReportedWithoutClosing) {
  ASSERT_EQ(MOTORInit(), 0);
  fake::board().replies = false;
  EXPECT_EQ(stdoutOf([] { EXPECT_EQ(ENCODERRead(1), -1); }), "ENCODER: Timeout Receive2\n");
  EXPECT_EQ(stdoutOf([] { EXPECT_EQ(ENCODERReset(2), -1); }), "ENCODER: Timeout Receive4\n");
  EXPECT_EQ(stdoutOf([] { EXPECT_EQ(PSDGetRaw(3), -1); }), "PSD: Timeout Receive!!!\n");
  EXPECT_EQ(MOTORInitialised, 1);
  EXPECT_EQ(PSDInitialised, 1);
  EXPECT_EQ(fake::board().closes, 0);
}

class DistanceReply : public Board,
                      public testing::WithParamInterface<std::pair<const char*, int>> {};

// The fake wraps the text as "..>" + value + ">", so the reader finds the length from the two
// marks. A shorter or longer text fails with -1 even when it is a proper number, and the command
// bytes are the same in either case.
TEST_P(DistanceReply, CountsOnlyWithExactlySixCharacters) {
  fake::board().psd_value = GetParam().first;
  EXPECT_EQ(PSDGetRaw(1), GetParam().second);
  EXPECT_EQ(sent(), (std::vector<int>{0xF0, 0x01}));
}

// Blanks in front count towards the six characters: "   042" has three blanks and three digits and
// reads as 42. The thirteen-character case checks a reply far beyond the expected length, and the
// empty one a reply whose marks touch.
INSTANTIATE_TEST_SUITE_P(Cases, DistanceReply,
                         testing::Values(std::pair{"12345", -1}, std::pair{"123456", 123456},
                                         std::pair{"1234567", -1}, std::pair{"   042", 42},
                                         std::pair{"0012345678901", -1}, std::pair{"", -1}));

// A byte garbled on the line must not pass for a reading: a distance that is not one number
// fails (-1, a wall to the explorer), an encoder count likewise, and the base stays.
class GarbledReply : public Board, public testing::WithParamInterface<const char*> {};

// The reset to 40 must succeed first, while encoder_value is still empty and the fake reports
// encoder[1]. After that the garbled text replaces the number, and the later failed reset must
// leave the base at 40.
TEST_P(GarbledReply, FailsAsALostReadingWould) {
  fake::board().psd_value = GetParam();
  EXPECT_EQ(PSDGetRaw(1), -1);
  fake::board().encoder[1] = 40;
  ASSERT_EQ(ENCODERReset(1), 0);
  fake::board().encoder_value = GetParam();
  EXPECT_EQ(stdoutOf([] { EXPECT_EQ(ENCODERRead(1), -1); }), "ENCODER: garbled reply\n");
  fake::advanceMs(1000);  // a repeat within the second would be counted, not printed
  EXPECT_EQ(stdoutOf([] { EXPECT_EQ(ENCODERReset(1), -1); }), "ENCODER: garbled reply\n");
  EXPECT_EQ(ENCODERBaseVal[0], 40);
  TIMHoldScope hold;  // as the control period holds it
  int count = 0;
  // ENCODERBoardCount reports failure through its return value, 1, and hands the count over by
  // reference. A caller can thus tell a lost reading from a real count of -1.
  EXPECT_EQ(ENCODERBoardCount(1, count), 1);
}

// The literal with \xe9 is split in two because a hex escape takes in all hex digits that follow,
// so the digits after it would become part of the escape. Several texts are exactly six characters
// long, so they must fail on their content and not on their length.
INSTANTIATE_TEST_SUITE_P(Bytes, GarbledReply,
                         testing::Values("0001x3",
                                         "\xe9"
                                         "00123",
                                         "00 123", "001234 ", "+-0123", "      ", "00.123", "-"));

// Encoder replies have no fixed length, unlike distances. No reset comes first, so the base is 0
// and the relative reading equals the count in the reply.
TEST_F(Board, EncoderCountsWithSignAndLeadingBlanksStillRead) {
  for (const auto& [text, count] :
       {std::pair{"-17", -17}, std::pair{" 250", 250}, std::pair{"+5", 5}, std::pair{"0", 0}}) {
    fake::board().encoder_value = text;
    EXPECT_EQ(ENCODERRead(1), count) << text;
  }
}

// The reset sends nothing back to zero on the fake board: it stores the present count as base, at
// index number - 1. Reads subtract it, so 1000 after a base of 1234 gives -234.
TEST_F(Board, ResetThenReadAtRestGivesZero) {
  fake::board().encoder[1] = 1234;
  EXPECT_EQ(ENCODERReset(1), 0);
  EXPECT_EQ(ENCODERBaseVal[0], 1234);
  EXPECT_EQ(ENCODERRead(1), 0);
  fake::board().encoder[1] = 1000;
  EXPECT_EQ(ENCODERRead(1), -234);
}

// The board's count is a signed 16-bit number that wraps, so the difference from the base must be
// brought back into -32768 to 32767.
TEST_F(Board, ACountAcrossTheSixteenBitWrapReadsOn) {
  struct Case {
    int base, now, relative;
  };
  // From 32700 to -32700 the plain difference is -65400, and adding 65536 gives 136 steps forward.
  // From 100 to -32668 it is exactly -32768, which is still in range and stays as it is.
  const Case cases[] = {{32767, -32768, 1},    {32700, -32700, 136}, {-32768, 32767, -1},
                        {-32600, 32600, -336}, {0, 32767, 32767},    {100, -32668, -32768},
                        {1234, 1000, -234}};
  for (const Case& c : cases) {
    fake::board().encoder[2] = c.base;
    ASSERT_EQ(ENCODERReset(2), 0);
    fake::board().encoder[2] = c.now;
    EXPECT_EQ(ENCODERRead(2), c.relative) << c.base << " to " << c.now;
  }
}

// The failed probe clears MOTORInitialised, so the next read opens the port and loads the motor
// entries a second time. The base of 1000 has to survive that: 1250 - 1000 = 250. Clearing it on
// initialisation would make the robot's position jump by the whole count.
TEST_F(Board, ReinitialisationAfterAFailedProbeKeepsTheBases) {
  fake::board().encoder[2] = 1000;
  ASSERT_EQ(ENCODERReset(2), 0);
  fake::board().encoder[2] = 1250;
  fake::board().ready = false;
  stdoutOf([] { EXPECT_EQ(ENCODERRead(2), -1); });
  EXPECT_EQ(MOTORInitialised, 0);
  fake::board().ready = true;
  EXPECT_EQ(ENCODERRead(2), 250);  // not the board's whole count
  EXPECT_EQ(fake::board().inits, 2);
  EXPECT_EQ(fake::hdt().motor_loads, 2);
}

// Valid numbers are 1 to 4, so 0 and 5 are the nearest wrong ones. They are refused before a byte
// goes out. The two functions differ in their failure result: -1 for a read, where 1 would be a
// possible count, and 1 for a reset.
TEST_F(Board, EncoderNumbersOutsideTheTableAreRefused) {
  stderrOf([] {
    EXPECT_EQ(ENCODERRead(0), -1);
    EXPECT_EQ(ENCODERRead(5), -1);
    EXPECT_EQ(ENCODERReset(5), 1);
  });
  EXPECT_TRUE(sent().empty());
}

// With open_ok false each call tries to open the port and gives up. The flags must stay 0, or a
// later call would skip the initialisation and talk to a port that was not opened.
TEST_F(Board, OpenFailureLeavesTheModulesUninitialised) {
  fake::board().open_ok = false;
  EXPECT_EQ(MOTORDriveRaw(1, 10), 1);
  EXPECT_EQ(MOTORDrive(1, 10), 1);
  EXPECT_EQ(ENCODERRead(1), -1);
  EXPECT_EQ(ENCODERReset(1), 1);
  EXPECT_EQ(PSDGetRaw(1), -1);
  EXPECT_EQ(PSDGet(1), -1);
  EXPECT_EQ(MOTORInitialised, 0);
  EXPECT_EQ(PSDInitialised, 0);
  EXPECT_TRUE(sent().empty());
}

class MotorTable : public Board, public testing::WithParamInterface<std::pair<int, int>> {};

// Eleven entries cover the speeds 0 to 100 in steps of ten, without interpolation: 9 still takes
// entry 0 and 10 takes entry 1. A negative speed is looked up by its size and gets its sign back,
// so -50 finds 45 and is sent as -45, the byte 0xD3.
TEST_P(MotorTable, MapsTheSpeedThroughTheTable) {
  fake::hdt().motors = {"MT1"};
  fake::hdt().tables["MT1"] = {0, 5, 15, 25, 35, 45, 55, 65, 75, 85, 95};
  EXPECT_EQ(MOTORDrive(1, GetParam().first), 0);
  EXPECT_EQ(sent(), (std::vector<int>{0xED, 0x01, GetParam().second & 0xFF}));
}

INSTANTIATE_TEST_SUITE_P(Speeds, MotorTable,
                         testing::Values(std::pair{-50, -45}, std::pair{100, 95}, std::pair{9, 0},
                                         std::pair{10, 5},
                                         // beyond the range: clamped before the lookup
                                         std::pair{150, 95}, std::pair{-1000, -95}));

// No table is stored under "GONE", so the second motor's table pointer stays null. The command
// still succeeds with the speed unchanged, and the message is the one sign of the missing table.
TEST_F(Board, MotorWithoutItsTableDrivesUnmapped) {
  fake::hdt().motors = {"MT1", "GONE"};
  fake::hdt().tables["MT1"] = {0, 50, 100};
  EXPECT_EQ(stdoutOf([] { EXPECT_EQ(MOTORDrive(2, 40), 0); }), "No Motor Table\n");
  EXPECT_EQ(sent(), (std::vector<int>{0xED, 0x02, 40}));
}

// The first motor names a table that does not exist, yet it uses MT1, the first one loaded. Speed
// 100 maps to 100 in that table, so the byte alone would not show it; the proof is that "No Motor
// Table" is not printed.
TEST_F(Board, FirstMotorTakesTheFirstTableLoaded) {
  fake::hdt().motors = {"GONE", "MT1"};
  fake::hdt().tables["MT1"] = {0, 50, 100};
  EXPECT_EQ(stdoutOf([] { MOTORDrive(1, 100); }), "");
  EXPECT_EQ(sent(), (std::vector<int>{0xED, 0x01, 100}));
}

class PsdTable : public Board, public testing::WithParamInterface<std::pair<const char*, int>> {};

// With eight entries, 1024 falls on the second and 4096 on the last. Readings beyond either side
// take the entry at that end: 5000 gives 800, while 100 and -512 give 100.
TEST_P(PsdTable, MapsTheReadingOrTakesTheNearestEnd) {
  fake::hdt().psds = {"PT"};
  fake::hdt().tables["PT"] = {100, 200, 300, 400, 500, 600, 700, 800};
  fake::board().psd_value = GetParam().first;
  EXPECT_EQ(PSDGet(1), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Readings, PsdTable,
                         testing::Values(std::pair{"001024", 200}, std::pair{"004096", 800},
                                         std::pair{"000100", 100}, std::pair{"005000", 800},
                                         std::pair{"-00512", 100},
                                         std::pair{"bad", -1}));  // a failed reading stays -1

// A distance sensor without a table is still usable: the six characters "000777" come back as 777,
// with a notice on stderr.
TEST_F(Board, PsdWithoutATableGivesTheRawReading) {
  fake::board().psd_value = "000777";
  int reading = 0;
  EXPECT_EQ(stderrOf([&] { reading = PSDGet(2); }), "PSD: No table, returning raw value\n");
  EXPECT_EQ(reading, 777);
}

// ---- IO version 8: forwarded to the direct-wired back-end ----------------------------------

class Direct : public testing::Test {
 protected:
  // Version 8 sends the same public calls to the direct-wired functions, so these tests look at
  // the fake pins and bus instead of the serial bytes.
  void SetUp() override {
    fake::setIoVersion(8);
    fake::writeHdt("VOMEGA 100 20 1 20 10 20 0\n");
  }
};

// The result 8 is the IO version itself, returned in place of 0 or 1. The serial line is not even
// probed.
TEST_F(Direct, BoardOnlyCommandsReturnTheVersionAndSendNothing) {
  EXPECT_EQ(MOTORPID(1, 1, 2, 3), 8);
  EXPECT_EQ(MOTORPIDOff(1), 8);
  EXPECT_TRUE(fake::board().sent.empty());
  EXPECT_EQ(fake::board().checks, 0);
}

// A raw speed of 150 is limited to 100 before it reaches pin 1. For motor 2, -555 / 10 gives -55,
// and a negative speed puts its size on pin 3 and 0 on pin 4.
TEST_F(Direct, MotorCommandsReachThePwmPins) {
  EXPECT_EQ(MOTORDriveRaw(1, 150), 0);
  EXPECT_EQ(fake::pwm().dutyOf(1), 100);
  EXPECT_EQ(MOTORSpeed(2, -555), 0);  // divided by 10, truncating
  EXPECT_EQ(fake::pwm().dutyOf(3), 55);
  EXPECT_EQ(fake::pwm().dutyOf(4), 0);
}

// Initialisation clears the counters too, so the number of clears is taken after it. One clear
// pulse empties both counts, which is why even number 3 is accepted.
TEST_F(Direct, ResetClearsBothWheelsWhateverTheNumber) {
  MOTORInit();
  const int clears = fake::bus().counter.clears;
  fake::bus().counter.count_a = 40;
  fake::bus().counter.count_b = 70;
  EXPECT_EQ(ENCODERReset(3), 0);
  EXPECT_EQ(fake::bus().counter.clears, clears + 1);
  EXPECT_EQ(fake::bus().counter.count_b, 0);
}

// Reading an encoder on this back-end depends on the periodic controller, so the first read starts
// it and one timer becomes active.
TEST_F(Direct, FirstEncoderReadStartsTheController) {
  EXPECT_EQ(ENCODERRead(2), 0);
  EXPECT_EQ(_timers_active.load(), 1);
}

}  // namespace
