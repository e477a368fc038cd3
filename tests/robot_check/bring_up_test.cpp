// The bring-up check on simulated robots with parts removed (the simulator's faults) or
// wired wrongly (its harness): each case names the rows that must show it, and every case
// ends in bounded simulated time with both motors stopped and no wall touched.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/robot_check/bench_robot.h"
#include "tools/robot_check/robot_check.h"

namespace {

using robot_check::Verdict;

// One row the table must hold, looked up by its part name, with the verdict it must carry.
struct Expect {
  const char* part;
  Verdict verdict;
  const char* says = "";  // a piece of what was found or of the fix
};

// A robot and what the check must say of it. Rows that a case does not list are not looked at,
// unless nothing_fails asks that the whole table be free of failures.
struct BringUpCase {
  const char* name;
  bench::BenchSpec spec;
  bool spin = false;
  std::vector<Expect> rows;
  bool nothing_fails = false;
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of
// the struct's bytes.
void PrintTo(const BringUpCase& c, std::ostream* os) {
  *os << c.name;
}

// The cases use 8 for the robot with direct wiring and 7 for the one with an IO board; the other
// fields keep the BenchSpec defaults.
bench::BenchSpec io(int version) {
  bench::BenchSpec s;
  s.io_version = version;
  return s;
}

// Takes the spec by value and hands back the altered copy, so calls can be nested; a further fault
// is added to those already there.
bench::BenchSpec withFault(bench::BenchSpec s, const char* fault) {
  s.faults.push_back(fault);
  return s;
}

// Unlike withFault(), this replaces an earlier hook: a spec holds one miswire function, so two
// wiring changes need one function that makes both.
bench::BenchSpec miswired(bench::BenchSpec s, std::function<void(sim::HarnessBackDoor&)> how) {
  s.miswire = std::move(how);
  return s;
}

class BringUp : public testing::TestWithParam<BringUpCase> {};

// The robot must be installed before runRobotCheck(), whose platform calls then reach the
// simulated machine. The table's text is taken once and attached to most of the expectations, so a
// failure shows the whole report.
TEST_P(BringUp, ReportsWhatIsThereAndWhatIsNot) {
  const BringUpCase& c = GetParam();
  bench::BenchRobot& robot = bench::BenchRobot::install(c.spec);
  robot_check::CheckOptions options;
  options.spin = c.spin;
  const robot_check::CheckTable table = robot_check::runRobotCheck(options);
  const std::string text = table.text();

  for (const Expect& e : c.rows) {
    const robot_check::CheckRow* row = table.find(e.part);
    // An assertion rather than an expectation, because the lines below dereference the row.
    ASSERT_NE(row, nullptr) << "no row " << e.part << "\n" << text;
    EXPECT_EQ(row->verdict, e.verdict) << e.part << "\n" << text;
    // Found and fix are joined, so a case need not say which of the two holds the words.
    EXPECT_NE((row->found + " " + row->fix).find(e.says), std::string::npos)
        << e.part << " does not say \"" << e.says << "\"\n"
        << text;
  }
  // Covers the rows a case does not list. Notes are allowed: IoBoardWhole expects one on its I2C
  // bus row and still sets this flag.
  if (c.nothing_fails) {
    EXPECT_FALSE(table.anyFailed()) << text;
  }
  // Every probe bounded: a silent board costs seconds, not the program's thousand tries.
  EXPECT_LT(robot.simulatedSeconds(), 60.0) << text;
  // Read from the simulated body and not from the table, so a check that merely reports a stop
  // does not pass.
  EXPECT_EQ(robot.world().netDuty(sim::Wheel::Left), 0);
  EXPECT_EQ(robot.world().netDuty(sim::Wheel::Right), 0);
  EXPECT_TRUE(robot.world().collisions().empty()) << text;
}

const auto swapMotors = [](sim::HarnessBackDoor& h) { h.setMotorsSwapped(true); };
const auto swapEncoders = [](sim::HarnessBackDoor& h) { h.setEncodersSwapped(true); };
// One wheel is reversed and the other left alone, so the case can also ask that motor 1 still
// passes and the blame falls on the right motor.
const auto reverseRightMotor = [](sim::HarnessBackDoor& h) {
  h.setMotorReversed(sim::Wheel::Right, true);
};
const auto reverseLeftEncoder = [](sim::HarnessBackDoor& h) {
  h.setEncoderReversed(sim::Wheel::Left, true);
};

// The fields run name, spec, spin, rows, nothing_fails. A fault case names the rows that must fail
// and often a neighbour that must still pass, so a check that fails everything is caught as well.
// The address switches follow from the address: the low three bits of 0x21 are 0 0 1, hence "A2 A1
// A0 = 0 0 1". The last argument makes the case's name the test's suffix, so names must be unique
// and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    , BringUp,
    testing::Values(
        BringUpCase{"DirectWiredWhole",
                    io(8),
                    false,
                    {{"I2C bus", Verdict::Ok, "IO version 8"},
                     {"expander 0x21", Verdict::Ok},
                     {"GPIO chip", Verdict::Ok},
                     {"motor 2 (right) lines", Verdict::Ok, "BCM 23"},
                     {"left sensor", Verdict::Ok, "0x39"},
                     {"sensor boot address", Verdict::Ok},
                     {"right reading", Verdict::Ok, "87 mm"},
                     {"encoder 2 (right)", Verdict::Ok, "count 0"}},
                    true},
        BringUpCase{"IoBoardWhole",
                    io(7),
                    false,
                    {{"I2C bus", Verdict::Note, "IO version 7"},
                     {"IO board device", Verdict::Ok, "/dev/ttySIM0"},
                     {"IO board", Verdict::Ok, "version 1.07"},
                     {"front reading", Verdict::Ok},
                     {"encoder 1 (left)", Verdict::Ok, "count 0"}},
                    true},
        BringUpCase{"NoDescriptionFile",
                    [] {
                      // Built in a lambda that is called on the spot, as one field differs from
                      // io(8) and a braced list has no place for the assignment.
                      bench::BenchSpec s = io(8);
                      s.description_file = false;
                      return s;
                    }(),
                    false,
                    {{"description file", Verdict::Fail, "descriptions/"}}},
        BringUpCase{"CounterControlGone",
                    withFault(io(8), "i2c-dead:0x21"),
                    false,
                    {{"expander 0x21", Verdict::Fail, "A2 A1 A0 = 0 0 1"},
                     {"expander 0x27", Verdict::Ok},
                     {"encoder 1 (left)", Verdict::Fail, "65535"}}},
        BringUpCase{"CounterDataGone",
                    withFault(io(8), "i2c-dead:0x27"),
                    false,
                    {{"expander 0x27", Verdict::Fail}, {"encoder 2 (right)", Verdict::Fail}}},
        BringUpCase{"ShutdownLinesGone",
                    withFault(io(8), "i2c-dead:0x20"),
                    false,
                    {{"expander 0x20", Verdict::Fail}, {"front sensor", Verdict::Fail}}},
        BringUpCase{"LeftSensorGone",
                    withFault(io(8), "tof-fail:left"),
                    false,
                    {{"left sensor", Verdict::Fail, "expander 0x20 pin P0"},
                     {"front sensor", Verdict::Ok},
                     {"left reading", Verdict::Fail, "-1"}}},
        BringUpCase{"BoardNotListed",
                    [] {
                      // The board itself is in order and just missing from the usbSearch listing.
                      // The device row then fails, and the rows that need the board must be
                      // skipped, not failed.
                      bench::BenchSpec s = io(7);
                      s.board_listed = false;
                      return s;
                    }(),
                    false,
                    {{"usbSearch", Verdict::Note, "no USB serial device"},
                     {"IO board device", Verdict::Fail, "/dev/ttyACM0"},
                     {"IO board", Verdict::Skipped},
                     {"readings", Verdict::Skipped}}},
        BringUpCase{"BoardSilent",
                    withFault(io(7), "board:silent"),
                    true,
                    {{"IO board device", Verdict::Ok},
                     {"IO board", Verdict::Fail, "ready probe"},
                     {"spin", Verdict::Skipped, "no robot"}}},
        BringUpCase{"BoardRefuses",
                    withFault(io(7), "board:refuse"),
                    false,
                    {{"IO board", Verdict::Fail, "ready probe"}}},
        BringUpCase{"SpinDirectWired",
                    io(8),
                    true,
                    {{"motor 1 forwards", Verdict::Ok}, {"motor 2 backwards", Verdict::Ok}},
                    true},
        BringUpCase{"SpinIoBoard",
                    io(7),
                    true,
                    {{"motor 1 backwards", Verdict::Ok}, {"motor 2 forwards", Verdict::Ok}},
                    true},
        BringUpCase{"MotorsOnTheOtherBridges",
                    miswired(io(8), swapMotors),
                    true,
                    {{"motor 1 forwards", Verdict::Fail, "other wheel's encoder"},
                     {"motor 2 backwards", Verdict::Fail, "other wheel's encoder"}}},
        BringUpCase{"EncodersCrossed",
                    miswired(io(7), swapEncoders),
                    true,
                    {{"motor 2 forwards", Verdict::Fail, "counter inputs A and B"}}},
        BringUpCase{"RightMotorLeadsReversed",
                    miswired(io(8), reverseRightMotor),
                    true,
                    {{"motor 1 forwards", Verdict::Ok},
                     {"motor 2 forwards", Verdict::Fail, "wrong way round"},
                     {"motor 2 backwards", Verdict::Fail, "wrong way round"}}},
        BringUpCase{"LeftEncoderChannelsCrossed",
                    miswired(io(7), reverseLeftEncoder),
                    true,
                    {{"motor 1 forwards", Verdict::Fail, "channels are crossed"},
                     {"motor 2 forwards", Verdict::Ok}}},
        BringUpCase{"SpinWithoutTheCounterBoard",
                    withFault(io(8), "i2c-dead:0x27"),
                    true,
                    {{"motor 1 forwards", Verdict::Fail, "counter board does not answer"}}},
        BringUpCase{
            "LeftWheelStalled",
            withFault(io(8), "wheel-stall:left"),
            true,
            {{"motor 1 forwards", Verdict::Fail, "no count"}, {"motor 2 forwards", Verdict::Ok}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A stop signal while robot-check drives: the layer's own stop takes it, both motors stop,
// and the process ends with 128 + the signal's number.
class StopSignal : public testing::TestWithParam<int> {};

// EXPECT_EXIT runs the block in a child process, so the robot, the signal and the exit stay out of
// the test's own process. SIGINT is 2, which makes the expected code 130. If the signal did not
// end the run, exit(0) would give the wrong code. The pattern wants two negative duties at the
// signal, which shows that both motors were being driven, and two zeros at the end.
TEST_P(StopSignal, MidDriveStopsBothMotorsAndEnds128PlusN) {
  const int io_version = GetParam();
  EXPECT_EXIT(
      {
        bench::BenchSpec spec = io(io_version);
        spec.stop_signal = SIGINT;
        // Inside the calibration's move out of the dead end.
        spec.stop_signal_at_s = io_version == 8 ? 3.0 : 1.5;
        spec.say_motors_at_exit = true;
        bench::BenchRobot::install(spec);
        robot_check::CheckOptions options;
        options.calibrate = true;
        robot_check::runRobotCheck(options);
        std::exit(0);
      },
      testing::ExitedWithCode(128 + SIGINT),
      "motors at the signal: -[0-9]+ -[0-9]+\n(.|\n)*motors at the end: 0 0\n");
}

// Both back-ends are tried, as each reaches its motors in its own way; the cases are named Io8 and
// Io7.
INSTANTIATE_TEST_SUITE_P(, StopSignal, testing::Values(8, 7),
                         [](const auto& info) { return "Io" + std::to_string(info.param); });

}  // namespace
