// The corrected drive on robots that are not the ones its description file describes: tyres
// 2 % larger or smaller than those the encoder scale was measured on make every cell 7 mm
// long or short by the counts, which a 15-cell corridor turns into a crash at its end unless
// the drive learns the true travel from the walls it sees; and a robot with that, a wider
// wheel base, unequal tyres and motors and slower ones all at once.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/maze_sim_run.h"

namespace e2e {
namespace {

std::string offNominalProfile(const std::string& name) {
  return std::string(PROFILE_DATA_DIR) + "/" + name + ".robot";
}

class OffNominalRobot : public testing::TestWithParam<const char*> {};

TEST_P(OffNominalRobot, FinishesAContestMazeWithTheCorrectedDrive) {
  const std::string maze = sharedMaze("japan2015-ef.txt");
  SKIP_WITHOUT_CONTEST_MAZE(maze);
  const std::string robot = offNominalProfile(GetParam());
  const SimRun run = runMazeSim(
      {"--maze", maze, "--goal", "7,7", "--seed", "1", "--robot", robot, "--drive", "corrected"},
      GetParam());
  EXPECT_EQ(run.exit_status, 0) << lastLine(run.err);
  EXPECT_EQ(run.summary["collisions"], 0) << lastLine(run.err);
  EXPECT_EQ(run.summary["target_reached"], true) << lastLine(run.err);
  EXPECT_EQ(run.summary["cells_visited"], run.summary["cells_reachable"]) << lastLine(run.err);
}

INSTANTIATE_TEST_SUITE_P(Robots, OffNominalRobot,
                         testing::Values("tyres-large-io8", "tyres-small-io8", "tyres-large-io7",
                                         "tyres-small-io7", "all-off-io8", "all-off-io7"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace e2e
