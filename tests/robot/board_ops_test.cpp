// The device operations: on IO version 7 the IO board's binary commands and replies, sent by
// the layer's own serial link to the simulated IO board at the far end of the line; on IO
// version 8 their forwarding to the direct-wired back-end. The description file is read by
// the layer's own loaders.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "rig/capture_output.h"
#include "rig/kit_dir.h"
#include "rig/sim_robot.h"
#include "robot/8-motor.h"
#include "robot/8-vomega.h"
#include "robot/psd_sensors.h"
#include "robot/serial.h"
#include "robot/servos_and_motors.h"
#include "robot/timer.h"

namespace {

using rig::RangeSensor;
using rig::stderrOf;
using rig::stdoutOf;
using rig::Wheel;
using sim::ProbeAnswer;

// Calls the motor, encoder and distance-sensor operations and checks their results, messages and
// the exact bytes that reach the simulated board. A fixture installs the robot with its IO version
// and writes the description file before the first operation, since the modules read that file
// when they are set up. Traffic checks take mark(), call the operation and compare sentSince(),
// where the ready probe, the byte below, comes before a command. Tests also look at the layer's
// global state: the port `fd`, the two Initialised flags and the encoder bases. A failed probe
// clears a flag, and the next operation then sets the module up again.
constexpr int kProbe = 0x0D;
// No MOTOR, PSD or TABLE entry, so no table is loaded unless a test writes its own file.
constexpr const char* kQuiet = "VOMEGA 100 20 1 20 10 20 0\n";

class Board : public testing::Test {
 protected:
  void SetUp() override {
    rig::SimRobot::install(7);
    rig::writeHdt(kQuiet);
  }
  // Both modules set up, so what follows is the operation's own traffic.
  static void initialise() {
    // Operations set their module up on first use, so without this call the set-up bytes would mix
    // with the command's. A failed ASSERT here leaves only this helper; the calling test goes on.
    ASSERT_EQ(MOTORInit(), 0);
    ASSERT_EQ(PSDInit(), 0);
  }
  static sim::IoBoard& board() { return rig::robot().board(); }
  // A position in the log of bytes the board has received, to be passed to sentSince() later.
  static size_t mark() { return rig::robot().sentToBoard().size(); }
  // The bytes the host sent the board since `from`; those still on the wire land first.
  static std::vector<int> sentSince(size_t from) {
    rig::advanceMs(2);
    const std::vector<int>& sent = rig::robot().sentToBoard();
    return {sent.begin() + static_cast<long>(from), sent.end()};
  }
  // The board sends `value` between the two '>' of every reading reply.
  static void replyWith(const std::string& value) {
    board().setReadingReply("\r\n>" + value + ">");
  }
  // A wheel's position on the board's quadrature counter.
  static void setPosition(Wheel wheel, int64_t position) {
    rig::ScriptedWorld& world = rig::robot().world();
    // The world turns by a difference, not to a position: from 1234 to 1000 it is turned by -234.
    world.turn(wheel, position - world.pulsePosition(wheel));
  }
};

struct CommandCase {
  const char* name;
  std::function<int()> call;
  std::vector<int> bytes;
};

// GoogleTest picks this overload to name the parameter in a failure; a std::function member has no
// readable form of its own.
void PrintTo(const CommandCase& c, std::ostream* os) {
  *os << c.name;
}

class Command : public Board, public testing::WithParamInterface<CommandCase> {};

// The whole sequence is compared, so a second probe or a stray byte after the command fails as
// well.
TEST_P(Command, SendsItsBytesAfterOneProbe) {
  initialise();
  const size_t from = mark();
  EXPECT_EQ(GetParam().call(), 0);
  std::vector<int> expected = {kProbe};
  expected.insert(expected.end(), GetParam().bytes.begin(), GetParam().bytes.end());
  EXPECT_EQ(sentSince(from), expected);
}

// Values go out as their low byte: -100 becomes 256 - 100 = 0x9C, and 300 becomes 300 - 256 =
// 0x2C.
INSTANTIATE_TEST_SUITE_P(
    Cases, Command,
    testing::Values(
        CommandCase{"DriveRaw", [] { return MOTORDriveRaw(2, -100); }, {0xED, 0x02, 0x9C}},
        CommandCase{"Speed", [] { return MOTORSpeed(1, 300); }, {0xCD, 0x01, 0x2C}},
        CommandCase{"Pid", [] { return MOTORPID(2, 10, 5, 1); }, {0xE4, 0x02, 0x0A, 0x05, 0x01}},
        CommandCase{"PidOff", [] { return MOTORPIDOff(1); }, {0xC4, 0x01}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Board, TheBackEndIsChosenOnceForEveryOperation) {
  MOTORDriveRaw(1, 10);
  ENCODERRead(1);
  PSDGetRaw(1);
  MOTORPID(1, 1, 2, 3);
  const std::vector<int>& sent = rig::robot().sentToBoard();
  const std::vector<int> version = {'v', '\r'};
  // The first and the last match lie at the same place only if there is one match or none; the
  // check below rules out none.
  EXPECT_EQ(std::search(sent.begin(), sent.end(), version.begin(), version.end()) - sent.begin(),
            std::find_end(sent.begin(), sent.end(), version.begin(), version.end()) - sent.begin())
      << "the board's version asked once";
  EXPECT_NE(std::search(sent.begin(), sent.end(), version.begin(), version.end()), sent.end());
}

// `message` is the full text expected on one stream, and the other stream must stay empty.
// `closes` tells whether the failure also closes the port.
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

// The board refuses the ready probe but still takes whatever follows: nothing may.
TEST_P(ProbeFailure, ReportsClearsTheFlagAndSendsNothing) {
  const ProbeFailureCase c = GetParam();
  initialise();
  board().setProbeAnswer(ProbeAnswer::Refuse);
  const size_t from = mark();
  int result = 0;
  std::string out;
  // Captures are nested so one call yields both streams; `result` is set inside by reference.
  const std::string err = stderrOf([&] { out = stdoutOf([&] { result = c.call(); }); });
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(c.on_stdout ? out : err, c.message);
  EXPECT_EQ(c.on_stdout ? err : out, "");
  // The refused probe itself is the only byte allowed: a command sent after it would reach a board
  // that did not report ready.
  EXPECT_EQ(sentSince(from), std::vector<int>{kProbe});
  EXPECT_EQ(fd < 0, c.closes) << "the port";
  // Which flag is cleared depends on the module, so one of the two at zero is enough here.
  EXPECT_EQ(MOTORInitialised == 0 || PSDInitialised == 0, true);
}

// Motor commands fail with 1, report on stderr and keep the port. Encoder and distance readings
// fail with -1, report on stdout and close it.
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

// The probe is answered but the reading is not. Unlike a refused probe, this leaves both flags
// set, so the next operation goes ahead without a new set-up.
TEST_F(Board, MissingReplyStartIsReportedWithoutClosing) {
  initialise();
  board().setReadingReply("");
  EXPECT_EQ(stdoutOf([] { EXPECT_EQ(ENCODERRead(1), -1); }), "ENCODER: Timeout Receive2\n");
  EXPECT_EQ(stdoutOf([] { EXPECT_EQ(ENCODERReset(2), -1); }), "ENCODER: Timeout Receive4\n");
  EXPECT_EQ(stdoutOf([] { EXPECT_EQ(PSDGetRaw(3), -1); }), "PSD: Timeout Receive!!!\n");
  EXPECT_EQ(MOTORInitialised, 1);
  EXPECT_EQ(PSDInitialised, 1);
  EXPECT_GE(fd, 0) << "the port stays open";
}

struct DistanceCase {
  const char* value;  // between the two '>'
  int reading;
};

void PrintTo(const DistanceCase& c, std::ostream* os) {
  *os << '"' << c.value << '"';
}

class DistanceReply : public Board, public testing::WithParamInterface<DistanceCase> {};

// The length is judged before the number: "12345" is a sound number but one character short, while
// "   042" has six characters with its blanks and reads as 42. The request is the same in each
// case, 0xF0 and the sensor number.
TEST_P(DistanceReply, CountsOnlyWithExactlySixCharacters) {
  initialise();
  replyWith(GetParam().value);
  const size_t from = mark();
  EXPECT_EQ(PSDGetRaw(1), GetParam().reading);
  EXPECT_EQ(sentSince(from), (std::vector<int>{kProbe, 0xF0, 0x01}));
}

INSTANTIATE_TEST_SUITE_P(Cases, DistanceReply,
                         testing::Values(DistanceCase{"12345", -1}, DistanceCase{"123456", 123456},
                                         DistanceCase{"1234567", -1}, DistanceCase{"   042", 42},
                                         DistanceCase{"0012345678901", -1}, DistanceCase{"", -1}));

// Four different ranges, so two sensors swapped in the numbering would show. There is no
// initialise() here: the first PSDGetRaw sets the module up.
TEST_F(Board, EachSensorReadsItsOwnRange) {
  rig::ScriptedWorld& world = rig::robot().world();
  world.setRange(RangeSensor::Front, 97);
  world.setRange(RangeSensor::Left, 103);
  world.setRange(RangeSensor::Right, 87);
  world.setRange(RangeSensor::Back, 1234);
  EXPECT_EQ(PSDGetRaw(1), 97);
  EXPECT_EQ(PSDGetRaw(2), 103);
  EXPECT_EQ(PSDGetRaw(3), 87);
  EXPECT_EQ(PSDGetRaw(4), 1234);
}

// A byte garbled on the line must not pass for a reading: a distance that is not one number
// fails (-1, a wall to the explorer), an encoder count likewise, and the base stays.
class GarbledReply : public Board, public testing::WithParamInterface<const char*> {};

TEST_P(GarbledReply, FailsAsALostReadingWould) {
  replyWith(GetParam());
  EXPECT_EQ(PSDGetRaw(1), -1);
  setPosition(Wheel::Left, 40);
  // Ends the scripted reply, so the board reports its real count and the reset stores 40 as the
  // base. The garbled reset further down must leave that 40 in place.
  board().setReadingReply(std::nullopt);
  ASSERT_EQ(ENCODERReset(1), 0);
  replyWith(GetParam());
  EXPECT_EQ(stdoutOf([] { EXPECT_EQ(ENCODERRead(1), -1); }), "ENCODER: garbled reply\n");
  rig::advanceMs(1000);  // a repeat within the second would be counted, not printed
  EXPECT_EQ(stdoutOf([] { EXPECT_EQ(ENCODERReset(1), -1); }), "ENCODER: garbled reply\n");
  EXPECT_EQ(ENCODERBaseVal[0], 40);
  TIMHoldScope hold;  // as the control period holds it
  int count = 0;
  // The count comes back through the reference, so failure is the return value 1 here and not -1.
  EXPECT_EQ(ENCODERBoardCount(1, count), 1);
}

// The byte 0xE9 stands in a literal of its own because a hex escape takes in all hex digits that
// follow, and the zeros after it would become part of it. Several of these texts have the six
// characters a distance needs, so the length check alone would let them through.
INSTANTIATE_TEST_SUITE_P(Bytes, GarbledReply,
                         testing::Values("0001x3",
                                         "\xe9"
                                         "00123",
                                         "00 123", "001234 ", "+-0123", "      ", "00.123", "-"));

// Encoder replies have no fixed length, unlike distances. No reset has been made, so the base is
// zero and the parsed count comes back as it is.
TEST_F(Board, EncoderCountsWithSignAndLeadingBlanksStillRead) {
  for (const auto& [text, count] :
       {std::pair{"-17", -17}, std::pair{" 250", 250}, std::pair{"+5", 5}, std::pair{"0", 0}}) {
    replyWith(text);
    EXPECT_EQ(ENCODERRead(1), count) << text;
  }
}

// A reading is the board's count less the base stored by the reset: 1000 - 1234 = -234. Encoder 1
// keeps its base at index 0.
TEST_F(Board, ResetThenReadAtRestGivesZero) {
  setPosition(Wheel::Left, 1234);
  EXPECT_EQ(ENCODERReset(1), 0);
  EXPECT_EQ(ENCODERBaseVal[0], 1234);
  EXPECT_EQ(ENCODERRead(1), 0);
  setPosition(Wheel::Left, 1000);
  EXPECT_EQ(ENCODERRead(1), -234);
}

// The difference is taken modulo 65536 and read as a signed 16-bit number: from 32767 to -32768 it
// is -65535 + 65536 = 1. A reading therefore holds while the wheel stays within -32768 to 32767
// counts of its last reset; the pair 100 and -32668 sits on the lower edge.
TEST_F(Board, ACountAcrossTheSixteenBitWrapReadsOn) {
  struct Case {
    int base, now, relative;
  };
  const Case cases[] = {{32767, -32768, 1},    {32700, -32700, 136}, {-32768, 32767, -1},
                        {-32600, 32600, -336}, {0, 32767, 32767},    {100, -32668, -32768},
                        {1234, 1000, -234}};
  for (const Case& c : cases) {
    setPosition(Wheel::Right, c.base);
    ASSERT_EQ(ENCODERReset(2), 0);
    setPosition(Wheel::Right, c.now);
    EXPECT_EQ(ENCODERRead(2), c.relative) << c.base << " to " << c.now;
  }
}

// The refused probe clears MOTORInitialised, so the next ENCODERRead sets the module up again and
// reads the file written in between. The base of 1000 must survive that: 1250 - 1000 = 250.
TEST_F(Board, ReinitialisationAfterAFailedProbeKeepsTheBasesAndReadsTheFileAgain) {
  setPosition(Wheel::Right, 1000);
  ASSERT_EQ(ENCODERReset(2), 0);
  setPosition(Wheel::Right, 1250);
  board().setProbeAnswer(ProbeAnswer::Refuse);
  stdoutOf([] { EXPECT_EQ(ENCODERRead(2), -1); });
  EXPECT_EQ(MOTORInitialised, 0);
  rig::writeHdt("MOTOR 1 HALF\nTABLE HALF\n0 50\nEND\n");
  board().setProbeAnswer(ProbeAnswer::Ready);
  EXPECT_EQ(ENCODERRead(2), 250);  // not the board's whole count
  EXPECT_EQ(MOTORInitialised, 1);
  const size_t from = mark();
  MOTORDrive(1, 100);
  EXPECT_EQ(sentSince(from), (std::vector<int>{kProbe, 0xED, 0x01, 50})) << "the new table";
}

// A bad number is refused before the probe, so nothing at all goes out. ENCODERReset answers 1
// here, though a failed probe gives it -1.
TEST_F(Board, EncoderNumbersOutsideTheTableAreRefused) {
  initialise();
  const size_t from = mark();
  stderrOf([] {
    EXPECT_EQ(ENCODERRead(0), -1);
    EXPECT_EQ(ENCODERRead(5), -1);
    EXPECT_EQ(ENCODERReset(5), 1);
  });
  EXPECT_TRUE(sentSince(from).empty());
}

// No initialise() first: each operation has to try the port itself, fail with its own error value
// and leave its flag at zero for a later attempt.
TEST_F(Board, OpenFailureLeavesTheModulesUninitialised) {
  rig::robot().machine().serial().setPresent(rig::kBoardPath, false);  // unplugged
  stderrOf([] {
    EXPECT_EQ(MOTORDriveRaw(1, 10), 1);
    EXPECT_EQ(MOTORDrive(1, 10), 1);
    EXPECT_EQ(ENCODERRead(1), -1);
    EXPECT_EQ(ENCODERReset(1), 1);
    EXPECT_EQ(PSDGetRaw(1), -1);
    EXPECT_EQ(PSDGet(1), -1);
  });
  EXPECT_EQ(MOTORInitialised, 0);
  EXPECT_EQ(PSDInitialised, 0);
  EXPECT_TRUE(sentSince(0).empty());
}

class MotorTable : public Board, public testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(MotorTable, MapsTheSpeedThroughTheTable) {
  rig::writeHdt(std::string(kQuiet) +
                "MOTOR 1 MT1\nTABLE MT1\n0 5 15 25 35 45 55 65 75 85 95\nEND\n");
  initialise();
  const size_t from = mark();
  EXPECT_EQ(MOTORDrive(1, GetParam().first), 0);
  // The board gets the speed as one byte, so an expected -45 is compared as 211.
  EXPECT_EQ(sentSince(from), (std::vector<int>{kProbe, 0xED, 0x01, GetParam().second & 0xFF}));
}

// Eleven entries cover 0 to 100 in steps of 10, and a speed between two steps takes the lower one:
// 9 gives entry 0, which is 0, and 10 gives entry 1, which is 5. The sign is put back after the
// lookup, so -50 finds 45 and drives -45.
INSTANTIATE_TEST_SUITE_P(Speeds, MotorTable,
                         testing::Values(std::pair{-50, -45}, std::pair{100, 95}, std::pair{9, 0},
                                         std::pair{10, 5},
                                         // beyond the range: clamped before the lookup
                                         std::pair{150, 95}, std::pair{-1000, -95}));

TEST_F(Board, MotorWithoutItsTableDrivesUnmapped) {
  rig::writeHdt("MOTOR 1 MT1\nMOTOR 2 GONE\nTABLE MT1\n0 50 100\nEND\n");
  initialise();
  const size_t from = mark();
  // A named table that cannot be found is no error: the call returns 0 and the speed goes out as
  // given.
  EXPECT_EQ(stdoutOf([] { EXPECT_EQ(MOTORDrive(2, 40), 0); }), "No Motor Table\n");
  EXPECT_EQ(sentSince(from), (std::vector<int>{kProbe, 0xED, 0x02, 40}));
}

// The first table the loaders read is the first motor's: they read forward only, so a
// table missing for it leaves none for the others.
TEST_F(Board, FirstMotorTakesTheFirstTableLoaded) {
  rig::writeHdt("MOTOR 1 MT1\nMOTOR 2 GONE\nTABLE MT1\n0 50 100\nEND\n");
  initialise();
  const size_t from = mark();
  // This table maps 100 to 100, so the bytes alone could not tell a lookup from a raw speed. The
  // empty output shows that motor 1 did get a table.
  EXPECT_EQ(stdoutOf([] { MOTORDrive(1, 100); }), "");
  EXPECT_EQ(sentSince(from), (std::vector<int>{kProbe, 0xED, 0x01, 100}));
}

struct PsdTableCase {
  double range;          // the front sensor's, read as the board reads it
  const char* replaced;  // else the text the board sends in its place
  int mapped;
};

void PrintTo(const PsdTableCase& c, std::ostream* os) {
  *os << (c.replaced != nullptr ? c.replaced : std::to_string(c.range));
}

class PsdTable : public Board, public testing::WithParamInterface<PsdTableCase> {};

// The eight entries fit readings 512 apart, the first at 512: 1024 takes the second, 200, and 4096
// the eighth, 800. Readings below or above take the first or the last entry.
TEST_P(PsdTable, MapsTheReadingOrTakesTheNearestEnd) {
  rig::writeHdt("PSD 1 PT\nTABLE PT\n100 200 300 400 500 600 700 800\nEND\n");
  rig::robot().world().setRange(RangeSensor::Front, GetParam().range);
  if (GetParam().replaced != nullptr) replyWith(GetParam().replaced);
  EXPECT_EQ(PSDGet(1), GetParam().mapped);
}

// "-00512" has the six characters of a valid reading, so it counts as a very low one and gives
// 100. "bad" fails, and that -1 must not be taken for a low reading and mapped to 100.
INSTANTIATE_TEST_SUITE_P(Readings, PsdTable,
                         testing::Values(PsdTableCase{1024, nullptr, 200},
                                         PsdTableCase{4096, nullptr, 800},
                                         PsdTableCase{100, nullptr, 100},
                                         PsdTableCase{5000, nullptr, 800},
                                         PsdTableCase{0, "-00512", 100},
                                         PsdTableCase{0, "bad", -1}));  // a failure stays -1

TEST_F(Board, PsdWithoutATableGivesTheRawReading) {
  rig::robot().world().setRange(RangeSensor::Left, 777);
  int reading = 0;
  EXPECT_EQ(stderrOf([&] { reading = PSDGet(2); }), "PSD: No table, returning raw value\n");
  EXPECT_EQ(reading, 777);
}

// ---- IO version 8: forwarded to the direct-wired back-end ----------------------------------

class Direct : public testing::Test {
 protected:
  void SetUp() override {
    rig::SimRobot::install(8);
    rig::writeHdt(kQuiet);
  }
};

// Here 8 is the IO version, not an error code of the board. The 2 ms give any byte still on the
// wire time to arrive before the log is checked.
TEST_F(Direct, BoardOnlyCommandsReturnTheVersionAndSendNothing) {
  EXPECT_EQ(MOTORPID(1, 1, 2, 3), 8);
  EXPECT_EQ(MOTORPIDOff(1), 8);
  rig::advanceMs(2);
  EXPECT_TRUE(rig::robot().sentToBoard().empty()) << "a board on the line stays untouched";
}

// A raw speed of 150 is limited to a duty of 100. MOTORSpeed turns -555 into -55, and a backward
// motor 2 has its duty on output 3 with output 4 at zero.
TEST_F(Direct, MotorCommandsReachThePwmPins) {
  EXPECT_EQ(MOTORDriveRaw(1, 150), 0);
  EXPECT_EQ(rig::robot().duty(1), 100);
  EXPECT_EQ(MOTORSpeed(2, -555), 0);  // divided by 10, truncating
  EXPECT_EQ(rig::robot().duty(3), 55);
  EXPECT_EQ(rig::robot().duty(4), 0);
  EXPECT_EQ(rig::robot().world().netDuty(Wheel::Right), -55);
}

TEST_F(Direct, ResetClearsBothWheelsWhateverTheNumber) {
  // Set up first, so that the two turns below are counted and the reset has something to clear in
  // both wheels.
  MOTORInit();
  rig::robot().world().turn(Wheel::Left, 40);
  rig::robot().world().turn(Wheel::Right, 70);
  EXPECT_EQ(ENCODERReset(3), 0);
  EXPECT_EQ(ENCODERGetA8(), 0);
  EXPECT_EQ(ENCODERGetB8(), 0);
}

// With no call before it, this read alone must bring up the driving controller and one active
// timer. The wheels have not moved, so the count is 0.
TEST_F(Direct, FirstEncoderReadStartsTheController) {
  EXPECT_EQ(ENCODERRead(2), 0);
  EXPECT_EQ(VWInitialised.load(), 1);
  EXPECT_EQ(_timers_active.load(), 1);
}

}  // namespace
