// What is typed in pass-through mode: the summary names the target the program accepted, read
// by the program's own rules, and input that gives no target (endless, or a great deal of
// it) is cut off after a few kilobytes, so the program ends by its own rule for an input
// without a target, with bounded output.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/maze_sim_run.h"

namespace e2e {
namespace {

struct Accepted {
  const char* name;
  const char* typed;
  std::vector<int> target;  // the true cell of what the program accepted
};

void PrintTo(const Accepted& c, std::ostream* os) {
  *os << c.name;
}

class TypedInput : public testing::TestWithParam<Accepted> {};

TEST_P(TypedInput, TheSummaryNamesTheTargetTheProgramAccepted) {
  const Accepted& c = GetParam();
  const SimRun run = runMazeSim({"--maze", dataFile("open-2x2.txt")}, c.name, false,
                                writeTestFile("typed.txt", c.typed));
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.summary["target_cell"], c.target) << run.err;
  EXPECT_EQ(run.summary["final_cell"], c.target);
  EXPECT_EQ(run.summary["target_reached"], true);
  EXPECT_EQ(run.summary["result"], "success");
}

INSTANTIATE_TEST_SUITE_P(
    , TypedInput,
    testing::Values(
        // The program's map is the true 2 x 2 maze; typed 1-based.
        Accepted{"Plain", "2 2\n", {1, 1}}, Accepted{"NoLineEnd", "2 1", {1, 0}},
        Accepted{"AfterAWordWithLetters", "4 4abc\n2 2\n", {1, 1}},
        // A refused line goes whole: its 2 does not pair with the next line's 1.
        Accepted{"AfterARefusedLine", "3 1 2\n1 1\n", {0, 0}},
        Accepted{"AfterTheExtremes", "-2147483648 1\n2147483647 -2147483648\n1 2\n", {0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

class EndlessInput : public testing::TestWithParam<const char*> {};

TEST_P(EndlessInput, IsCutAndTheProgramEndsByItsOwnRule) {
  std::string input = GetParam();
  if (input == "nines") {  // as `yes 9` types it, far more than is passed on
    std::string nines;
    for (int i = 0; i < 500000; ++i) nines += "9\n";
    input = writeTestFile("nines.txt", nines);
  }
  const SimRun run = runMazeSim({"--maze", dataFile("open-2x2.txt")}, "endless", false, input);
  EXPECT_EQ(run.exit_status, 1) << lastLine(run.err);
  EXPECT_NE(run.err.find("end of input before a target inside the 2 x 2 map"), std::string::npos);
  EXPECT_NE(run.err.find("maze-sim: 4096 bytes typed and none of them a target the program "
                         "accepts; its input is closed"),
            std::string::npos)
      << run.err.substr(0, 300);
  // A refusal of each typed pair at most: far from the megabytes the input could make.
  EXPECT_LT(run.err.size() + run.out.size(), 200'000u);
  EXPECT_EQ(run.summary["aborted"].get<std::string>().find("4096 bytes typed"), 0u);
  EXPECT_TRUE(run.summary["target_cell"].is_null());
  EXPECT_EQ(run.summary["result"], "stopped");
  EXPECT_EQ(run.summary["motors_at_end"], (std::vector<int>{0, 0}));
}

INSTANTIATE_TEST_SUITE_P(, EndlessInput, testing::Values("/dev/zero", "nines"),
                         [](const auto& info) {
                           return std::string(info.param) == "nines" ? "Nines" : "Zeros";
                         });

}  // namespace
}  // namespace e2e
