// --hdt: the program reads the user's description file instead of the simulated robot's.
// With the drive controller's debug switch on, its odometry lines join the program's output
// exactly where the program prints them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "sim/launcher/robot_description.h"
#include "sim/run/sim_config.h"
#include "sim/world/robot_choice.h"
#include "tests/e2e/maze_sim_run.h"

namespace e2e {
namespace {

// The simulated robot's own file with its VOMEGA line's last field, the debug switch, set.
std::string descriptionWithDebugOn(int io) {
  std::istringstream in(sim::robotDescription(sim::builtinRobot("ideal", io)));
  std::string out, line;
  while (std::getline(in, line)) {
    if (line.rfind("VOMEGA ", 0) == 0) {
      EXPECT_EQ(line.substr(line.size() - 2), " 0") << line;
      line.back() = '1';
    }
    out += line + "\n";
  }
  return out;
}

bool startsWith(const std::string& line, const char* prefix) {
  return line.rfind(prefix, 0) == 0;
}

struct SplitOutput {
  std::string rest;  // every other line, in order
  int ticks = 0;     // "TICKS L/R/ratio ..." lines
  int pose = 0;      // "dl ... dr ... -- rx ... ry ... rphi ..." lines
};

SplitOutput splitDebugLines(const std::string& out) {
  SplitOutput split;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (startsWith(line, "TICKS L/R/ratio ")) {
      ++split.ticks;
    } else if (startsWith(line, "dl ") && line.find(" rphi ") != std::string::npos) {
      ++split.pose;
    } else {
      split.rest += line + "\n";
    }
  }
  return split;
}

class DescriptionFile : public testing::TestWithParam<const char*> {};

TEST_P(DescriptionFile, WithDebugOnAddsTheDriveControllerLinesAndChangesNothingElse) {
  const std::string io = GetParam();
  const std::vector<std::string> job = {
      "--maze", dataFile("open-2x2.txt"), "--target", "2,1", "--io", io};
  const SimRun plain = runMazeSim(job, "plain");
  std::vector<std::string> with_file = job;
  with_file.insert(with_file.end(),
                   {"--hdt", writeTestFile("debug.hdt", descriptionWithDebugOn(std::stoi(io)))});
  const SimRun debug = runMazeSim(with_file, "debug");
  ASSERT_EQ(plain.exit_status, 0) << plain.err;
  ASSERT_EQ(debug.exit_status, 0) << debug.err;
  // The tick line comes at the controller's start, right after its gain line.
  EXPECT_TRUE(startsWith(debug.out, "PID ")) << debug.out.substr(0, 200);
  EXPECT_NE(debug.out.find("\nTICKS L/R/ratio "), std::string::npos);
  EXPECT_EQ(debug.out.find("\nTICKS L/R/ratio "), debug.out.find('\n'));
  const SplitOutput split = splitDebugLines(debug.out);
  EXPECT_EQ(split.ticks, 1);
  EXPECT_GT(split.pose, 0);
  EXPECT_EQ(split.rest, plain.out);
  // The program never runs the speed loop, whose wheel lines would go to standard error, so
  // that stays as without the switch, apart from the figures line the launcher adds.
  const auto body = [](const std::string& err) {
    return err.substr(0, err.size() - lastLine(err).size() - 1);
  };
  EXPECT_EQ(body(debug.err), body(plain.err));
  EXPECT_EQ(debug.summary["final_cell"], plain.summary["final_cell"]);
  EXPECT_EQ(debug.summary["collisions"], 0);
}

INSTANTIATE_TEST_SUITE_P(, DescriptionFile, testing::Values("8", "7"),
                         [](const auto& info) { return std::string("Io") + info.param; });

}  // namespace
}  // namespace e2e
