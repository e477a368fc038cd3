// A program that gives up on a robot it cannot reach ends with a short account of what is
// missing, after its own messages; one that gives up on a robot that is all there does not.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/maze_sim_run.h"

namespace e2e {
namespace {

// The program's standard error from the line that starts with `first` on, without the
// launcher's figures.
std::string tailFrom(const std::string& err, const std::string& first) {
  const size_t at = err.rfind("\n" + first);
  if (at == std::string::npos) return "";
  std::string tail = err.substr(at + 1);
  const size_t figures = tail.rfind("maze-sim: ");
  return figures == std::string::npos ? tail : tail.substr(0, figures);
}

TEST(MissingParts, AreNamedWhenTheProgramGivesUpOnTheBoard) {
  // The board is away from the start for longer than the run.
  const SimRun run =
      runMazeSim({"--io", "7", "--fault", "board:gone@0-100000", "--goal", "3,3"}, "board_away");
  EXPECT_EQ(run.exit_status, 2) << run.err.substr(run.err.size() > 2000 ? run.err.size() - 2000
                                                                        : 0);
  const std::string tail = tailFrom(run.err, "Missing:");
  EXPECT_EQ(tail,
            "Missing:\n"
            "  the I2C bus (No such file or directory): not the direct-wired robot\n"
            "  the IO board: /dev/ttySIM0: No such file or directory\n"
            "robot-check, beside the program, names every part it finds missing and its fix.\n");
  // After the give-up's own line.
  EXPECT_NE(run.err.find("stalled"), std::string::npos);
  EXPECT_LT(run.err.find("stalled"), run.err.rfind("Missing:"));
}

TEST(MissingParts, AreNotMentionedWhenTheRobotIsAllThere) {
  const SimRun run = runMazeSim({"--fault", "wheel-stall:right@40", "--goal", "3,3"}, "all_there");
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.err.find("Missing:"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace e2e
