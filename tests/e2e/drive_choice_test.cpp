// --drive: the drive as specified stays the default to the byte, and the corrected drive,
// switched on by the MOTION line, runs the same job on every simulated robot.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/launcher/robot_description.h"
#include "sim/run/sim_config.h"
#include "tests/e2e/maze_sim_run.h"

namespace e2e {
namespace {

// One robot the suite runs on. The name ends up in the test's name and in the run's folder tag, so
// it keeps to letters, digits and underscores; the other two fields go to the command line as they
// are.
struct Robot {
  const char* name;
  const char* profile;
  const char* io;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Robot;
// without it a failure shows the struct as raw bytes.
void PrintTo(const Robot& r, std::ostream* os) {
  *os << r.name;
}

const Robot kRobots[] = {{"ideal_io8", "ideal", "8"},
                         {"ideal_io7", "ideal", "7"},
                         {"realistic_io8", "realistic", "8"},
                         {"realistic_io7", "realistic", "7"}};

// The seed is fixed so that two runs of one robot meet the same noise and can be compared byte for
// byte.
std::vector<std::string> builtinJob(const Robot& r) {
  return {"--robot", r.profile, "--io", r.io, "--seed", "3", "--goal", "3,3"};
}

// Standard error without the wall-clock figure.
std::string steady(const std::string& err) {
  std::string out = err;
  const std::string key = "wall_seconds=";
  // The last occurrence is taken, since the figures stand at the end. The cut runs up to the next
  // space, so "a wall_seconds=0.42 b" becomes "a  b" with both spaces kept. With no space after
  // it, erase clamps the count and cuts to the end of the text.
  const size_t at = out.rfind(key);
  if (at != std::string::npos) out.erase(at, out.find(' ', at) - at);
  return out;
}

class DriveChoice : public testing::TestWithParam<Robot> {};

TEST_P(DriveChoice, SpecifiedIsTheDefaultToTheByte) {
  const Robot r = GetParam();
  std::vector<std::string> specified = builtinJob(r);
  specified.insert(specified.end(), {"--drive", "specified"});
  const SimRun by_default = runMazeSim(builtinJob(r), std::string(r.name) + "_default", true);
  const SimRun named = runMazeSim(specified, std::string(r.name) + "_specified", true);
  // Two empty traces would compare equal, so the test stops here if none was written.
  ASSERT_FALSE(by_default.trace.empty()) << by_default.err;
  // The status is compared with the other run's and not with 0: this test asks for sameness, not
  // for a finished job.
  EXPECT_EQ(named.exit_status, by_default.exit_status);
  EXPECT_EQ(named.out, by_default.out);
  EXPECT_EQ(steady(named.err), steady(by_default.err));
  // A plain truth check keeps a failure from printing two whole traces.
  EXPECT_TRUE(named.trace == by_default.trace);
}

TEST_P(DriveChoice, CorrectedFinishesTheJob) {
  const Robot r = GetParam();
  std::vector<std::string> corrected = builtinJob(r);
  corrected.insert(corrected.end(), {"--drive", "corrected"});
  const SimRun run = runMazeSim(corrected, std::string(r.name) + "_corrected");
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.summary["collisions"], 0) << lastLine(run.err);
  EXPECT_EQ(run.summary["target_reached"], true) << lastLine(run.err);
  // Reaching the target is not enough: the exploration must also have visited every cell that can
  // be reached.
  EXPECT_EQ(run.summary["cells_visited"], run.summary["cells_reachable"]) << lastLine(run.err);
  // The line is read without a complaint.
  EXPECT_EQ(run.err.find("MOTION"), std::string::npos) << run.err;
}

// With the empty prefix the names read like DriveChoice.CorrectedFinishesTheJob/ideal_io8. Two
// tests on four robots make eight.
INSTANTIATE_TEST_SUITE_P(, DriveChoice, testing::ValuesIn(kRobots),
                         [](const auto& info) { return std::string(info.param.name); });

// On the ideal robots, which settle on the grid, the two drives print the same report.
TEST(DriveChoiceReport, IsTheSameForBothDrivesOnAContestMaze) {
  const std::string maze = sharedMaze("japan2015-ef.txt");
  SKIP_WITHOUT_CONTEST_MAZE(maze);
  for (const char* io : {"8", "7"}) {
    const std::vector<std::string> job = {"--maze", maze, "--io", io, "--goal", "7,7"};
    std::vector<std::string> corrected = job;
    corrected.insert(corrected.end(), {"--drive", "corrected"});
    const SimRun specified = runMazeSim(job, std::string("report_specified_") + io);
    const SimRun with_motion = runMazeSim(corrected, std::string("report_corrected_") + io);
    EXPECT_EQ(with_motion.exit_status, 0) << with_motion.err;
    // Only the printed report must match; timing and the other figures of the summary are left
    // free to differ.
    EXPECT_EQ(with_motion.out, specified.out) << "io " << io;
  }
}

// The simulated robot's description file: the same lines, and with the corrected drive one
// MOTION line more, which places the walls where that robot's sensors read them.
TEST(DriveChoiceDescription, CorrectedAddsOneMotionLineAndNothingElse) {
  for (int io : {8, 7}) {
    for (const char* family : {"ideal", "realistic"}) {
      const sim::RobotProfile profile = sim::builtinRobot(family, io);
      const std::string specified = sim::robotDescription(profile);
      const std::string corrected = sim::robotDescription(profile, true);
      // Leaving the second argument out must mean the same as false.
      EXPECT_EQ(specified, sim::robotDescription(profile, false));
      EXPECT_EQ(specified.find("MOTION"), std::string::npos);
      std::istringstream in(corrected);
      std::string without, line, motion;
      // The MOTION line is set aside and the rest is put back together in order, so the comparison
      // below fails on a changed, missing, added or moved line.
      while (std::getline(in, line)) {
        if (line.rfind("MOTION", 0) == 0) {
          EXPECT_TRUE(motion.empty()) << "two MOTION lines";
          motion = line;
        } else {
          without += line + "\n";
        }
      }
      EXPECT_EQ(without, specified);
      // If there was no MOTION line, motion is still empty and this fails too. The leading space
      // makes left_centre the start of a field and not the tail of a longer key.
      EXPECT_NE(motion.find(" left_centre=103 right_centre=87 side_ahead=30"), std::string::npos)
          << motion;
    }
  }
}

// The option and the file would both settle the drive, so the pair is refused, and the message
// must name the option at odds with the file.
TEST(DriveChoiceOptions, WithAnOwnDescriptionFileIsAUsageError) {
  const std::string hdt = writeTestFile("own-hdt.txt", "MOTION\n");
  const SimRun run = runMazeSim({"--hdt", hdt, "--drive", "corrected"}, "drive_with_hdt");
  EXPECT_EQ(run.exit_status, 64) << run.err;
  EXPECT_NE(run.err.find("--drive"), std::string::npos) << run.err;
}

// Any status but the usage error fails here, so an unknown name cannot quietly fall back to the
// default drive.
TEST(DriveChoiceOptions, AnUnknownDriveIsAUsageError) {
  const SimRun run = runMazeSim({"--drive", "fast"}, "drive_unknown");
  EXPECT_EQ(run.exit_status, 64) << run.err;
}

}  // namespace
}  // namespace e2e
