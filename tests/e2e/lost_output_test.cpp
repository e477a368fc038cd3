// An output maze-sim cannot write ends the run with status 74 instead of 0, with a message
// where one can still be written: the summary into a folder that is not there, standard
// output or standard error on a full device.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/maze_sim_run.h"

namespace e2e {
namespace {

struct Lost {
  const char* name;
  const char* options;
  const char* out;  // where standard output goes
  bool err_full;    // standard error on /dev/full as well
  const char* message;
};

class LostOutput : public testing::TestWithParam<Lost> {};

TEST_P(LostOutput, EndsWithStatus74) {
  const Lost& c = GetParam();
  const std::string err = testFile("err.txt");
  const std::string command = std::string(MAZE_SIM_PATH) + " --maze " + dataFile("open-2x2.txt") +
                              " --target 2,1 " + c.options + " </dev/null >" + c.out + " 2>" +
                              (c.err_full ? std::string("/dev/full") : err);
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw)) << command;
  EXPECT_EQ(WEXITSTATUS(raw), 74) << command;
  if (c.err_full) return;
  std::ifstream in(err);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find(c.message), std::string::npos) << text.str();
  EXPECT_NE(lastLine(text.str()).find("exit_status=74 "), std::string::npos) << text.str();
}

INSTANTIATE_TEST_SUITE_P(
    , LostOutput,
    testing::Values(
        Lost{"SummaryFolderMissing", "--summary /nonexistent-folder/s.json", "/dev/null", false,
             "maze-sim: cannot write the summary /nonexistent-folder/s.json: no folder"},
        Lost{"OutputFull", "", "/dev/full", false,
             "maze-sim: cannot write standard output (No space left on device)"},
        Lost{"OutputAndErrorFull", "", "/dev/full", true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
