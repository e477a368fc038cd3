// The shipped robot-check on the emulated kernel devices, with parts removed (the simulator's
// faults) or wired wrongly (the harness's back doors) on purpose: the real binary, through the
// robot back-end's i2c-dev and GPIO character device, names what is missing or crossed and its
// fix, and every ending, a stop signal in the middle of a spin included, leaves the motor
// lines low. The robot stands at the closed end of a corridor, facing the end wall, and never
// settles on the grid (a real robot does not).
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "tests/hil/robot_binary_job.h"

namespace {

using hil_test::JobResult;
using hil_test::MotorLines;
using hil_test::RobotBinaryJob;

struct Row {
  std::string part;
  const char* verdict;  // as the table prints it: ok, FAIL, note, --
  const char* says = "";
};

struct EmulatedCase {
  const char* name;
  int io = 8;
  std::vector<std::string> args;  // faults, mistakes, --robot-arg
  std::vector<Row> rows;
  int exit_status = 1;  // 0: nothing failed
  bool spins = false;   // the motors were driven
};

void PrintTo(const EmulatedCase& c, std::ostream* os) {
  *os << c.name;
}

std::string data(const std::string& name) {
  return std::string(HIL_DATA_DIR) + "/" + name;
}

// The text of `part`'s row and of the lines under it, blanks collapsed; empty without a row.
std::string rowText(const std::string& table, const std::string& part, std::string& verdict) {
  std::istringstream lines(table);
  std::string line, text;
  bool in_row = false;
  while (std::getline(lines, line)) {
    if (in_row && !line.empty() && line[0] == ' ') {
      text += " " + line;
      continue;
    }
    in_row = false;
    std::istringstream words(line);
    std::string first;
    words >> first;
    const size_t at = line.find(part);
    // The part follows the verdict and stands before two blanks.
    if (at != std::string::npos && at >= 6 && at <= 7 &&
        line.compare(at + part.size(), 2, "  ") == 0) {
      verdict = first;
      text = line.substr(at + part.size());
      in_row = true;
    }
  }
  std::istringstream words(text);
  std::string word, collapsed;
  while (words >> word) collapsed += (collapsed.empty() ? "" : " ") + word;
  return collapsed;
}

std::vector<std::string> commandFor(const EmulatedCase& c) {
  std::vector<std::string> args = {"--maze",
                                   data("corridor-1x3.txt"),
                                   "--heading",
                                   "S",
                                   "--no-goal",
                                   "--robot",
                                   data(c.io == 8 ? "bench-io8.robot" : "bench-io7.robot")};
  args.insert(args.end(), c.args.begin(), c.args.end());
  return args;
}

class RobotCheckOnEmulatedDevices : public testing::TestWithParam<EmulatedCase> {};

TEST_P(RobotCheckOnEmulatedDevices, NamesWhatIsMissingOrCrossedAndItsFix) {
  const EmulatedCase& c = GetParam();
  RobotBinaryJob job(hil_test::robotCheckProgram(), commandFor(c), c.name);
  const JobResult run = job.finish(120);
  EXPECT_EQ(run.exit_status, c.exit_status) << run.out << run.err;
  for (const Row& r : c.rows) {
    std::string verdict;
    const std::string text = rowText(run.out, r.part, verdict);
    EXPECT_EQ(verdict, r.verdict) << r.part << "\n" << run.out;
    EXPECT_NE(text.find(r.says), std::string::npos)
        << r.part << " does not say \"" << r.says << "\"\n"
        << run.out;
  }
  const MotorLines lines(run.lines);
  EXPECT_TRUE(lines.allLowAtEnd()) << run.out;
  EXPECT_EQ(lines.rises() > 0, c.spins && c.io == 8);
  ASSERT_TRUE(run.summary.is_object()) << run.err;
  EXPECT_EQ(run.summary["collisions"], 0);
  EXPECT_EQ(run.summary["motors_at_end"], (std::vector<int>{0, 0}));
}

const std::vector<std::string> kSpin = {"--robot-arg=--spin"};

std::vector<std::string> with(std::vector<std::string> a, std::vector<std::string> b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    , RobotCheckOnEmulatedDevices,
    testing::Values(EmulatedCase{"DirectWiredWhole",
                                 8,
                                 kSpin,
                                 {{"I2C bus", "ok", "IO version 8"},
                                  {"GPIO chip", "ok"},
                                  {"motor 1 (left) lines", "ok", "BCM 18"},
                                  {"right reading", "ok", "87 mm"},
                                  {"motor 2 forwards", "ok"}},
                                 0,
                                 true},
                    EmulatedCase{"CounterControlGone",
                                 8,
                                 {"--fault", "i2c-dead:0x21"},
                                 {{"expander 0x21", "FAIL", "A2 A1 A0 = 0 0 1"},
                                  {"expander 0x27", "ok"},
                                  {"encoder 1 (left)", "FAIL", "65535"}}},
                    EmulatedCase{"LeftSensorGone",
                                 8,
                                 {"--fault", "tof-fail:left"},
                                 {{"left sensor", "FAIL", "expander 0x20 pin P0"},
                                  {"front sensor", "ok"},
                                  {"left reading", "FAIL", "-1"}}},
                    EmulatedCase{"RightMotorLeadsReversed",
                                 8,
                                 with(kSpin, {"--miswire", "right-motor-reversed"}),
                                 {{"motor 1 forwards", "ok"},
                                  {"motor 2 forwards", "FAIL", "wrong way round"}},
                                 1,
                                 true},
                    EmulatedCase{"MotorsOnTheOtherBridges",
                                 8,
                                 with(kSpin, {"--miswire", "motors-swapped"}),
                                 {{"motor 1 forwards", "FAIL", "other wheel's encoder"}},
                                 1,
                                 true},
                    EmulatedCase{"IoBoardWhole",
                                 7,
                                 {},
                                 {{"I2C bus", "note", "IO version 7"},
                                  {"IO board device", "ok", "ttyMazeHIL"},
                                  {"IO board", "ok", "version 1.07"}},
                                 0},
                    EmulatedCase{"IoBoardSilent",
                                 7,
                                 {"--fault", "board:silent"},
                                 {{"IO board", "FAIL", "ready probe"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A stop signal in the middle of a spin: the outputs go low at once, the check ends.
TEST(RobotCheckEndingOnEmulatedDevices, AStopSignalInASpinLeavesTheMotorLinesLow) {
  EmulatedCase c;
  c.args = kSpin;
  RobotBinaryJob job(hil_test::robotCheckProgram(), commandFor(c), "spin-term");
  ASSERT_TRUE(job.waitUntilDriving(60)) << "robot-check never drove a motor";
  const int64_t sent = job.signalRobot(SIGTERM);
  const JobResult run = job.finish(60);
  EXPECT_EQ(run.exit_status, 128 + SIGTERM) << run.out << run.err;
  const MotorLines lines(run.lines);
  EXPECT_TRUE(lines.allLowAtEnd());
  EXPECT_LE(lines.lowForGoodFrom(sent) - sent, hil_test::kMotorOffBoundNs);
  hil_test::reportMotorOff("robot-check --spin, SIGTERM",
                           static_cast<double>(lines.lowForGoodFrom(sent) - sent) / 1e6);
}

}  // namespace
