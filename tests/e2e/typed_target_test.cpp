// --target is typed for the program exactly as given, in the program's own map: a target
// inside the map is driven to; one outside it is refused by the program, which then meets
// end of input and ends with its own status and message.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "tests/e2e/maze_sim_run.h"

namespace e2e {
namespace {

const std::string kPrompt = "请输入目标点的X,Y坐标值 用空格隔开并回车\n";

struct Typed {
  const char* name;
  const char* heading;
  const char* target;
  std::vector<int> final_cell;  // the true cell the typed map position names
};

void PrintTo(const Typed& c, std::ostream* os) {
  *os << c.name;
}

class TypedTarget : public testing::TestWithParam<Typed> {};

TEST_P(TypedTarget, DrivesToTheMapPositionTyped) {
  const Typed& c = GetParam();
  const SimRun run = runMazeSim(
      {"--maze", dataFile("open-2x2.txt"), "--heading", c.heading, "--target", c.target}, c.name);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  ASSERT_TRUE(run.summary.is_object()) << run.err;
  EXPECT_EQ(run.summary["collisions"], 0);
  EXPECT_EQ(run.summary["final_cell"], c.final_cell);
  // The summary names the true cell of what was typed.
  EXPECT_EQ(run.summary["target_cell"], c.final_cell);
  EXPECT_EQ(run.summary["target_reached"], true);
}

INSTANTIATE_TEST_SUITE_P(
    , TypedTarget,
    testing::Values(
        // Facing north the program's map is the true maze, shifted by one.
        Typed{"NorthStartCell", "N", "1,1", {0, 0}}, Typed{"NorthAhead", "N", "1,2", {0, 1}},
        Typed{"NorthDiagonal", "N", "2,2", {1, 1}},
        // Facing east the program's north is true east, and the true north of the start is
        // west of it in the program's map, which grows that way: the start is at map 2 1.
        Typed{"EastStartCell", "E", "2,1", {0, 0}}, Typed{"EastAhead", "E", "2,2", {1, 0}},
        Typed{"EastToTheLeft", "E", "1,1", {0, 1}}, Typed{"EastDiagonal", "E", "1,2", {1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

class RefusedTarget : public testing::TestWithParam<const char*> {};

TEST_P(RefusedTarget, EndsWithTheProgramsStatusAndMessageAtEndOfInput) {
  const SimRun run =
      runMazeSim({"--maze", dataFile("open-2x2.txt"), "--target", GetParam()}, "refused");
  EXPECT_EQ(run.exit_status, 1) << run.err;
  // The program asks again after the refusal, then finds no more input.
  EXPECT_TRUE(run.out.ends_with("|_ _| \n\n" + kPrompt + kPrompt)) << run.out;
  EXPECT_EQ(run.out.find("路径打印"), std::string::npos);
  EXPECT_NE(run.err.find("target must be two integers: X in 1..2, Y in 1..2\n"
                         "end of input before a target inside the 2 x 2 map\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(lastLine(run.err).find("exit_status=1 "), std::string::npos) << run.err;
  ASSERT_TRUE(run.summary.is_object()) << run.err;
  EXPECT_EQ(run.summary["exit_status"], 1);
  EXPECT_EQ(run.summary["final_cell"], (std::vector<int>{0, 0}));
  EXPECT_TRUE(run.summary["target_cell"].is_null());
  EXPECT_EQ(run.summary["target_reached"], false);
  EXPECT_TRUE(run.summary["aborted"].is_null());
  EXPECT_EQ(run.summary["motors_at_end"], (std::vector<int>{0, 0}));
}

INSTANTIATE_TEST_SUITE_P(, RefusedTarget,
                         testing::Values("3,1", "1,3", "0,1", "1,-1", "2147483647,-2147483648",
                                         "-2147483648,1"),
                         [](const auto& info) {
                           std::string name = std::string("At") + info.param;
                           for (char& ch : name)
                             ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

}  // namespace
}  // namespace e2e
