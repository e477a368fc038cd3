// The ideal robots hold whole 16 x 16 jobs exactly however the program's timing falls: with
// its start shifted by up to 100 ms either way (about a start 100 ms after switch-on, at
// odd fractions of a millisecond, so the program meets the world's integration grid at
// other phases) and with the busy wait 20 % faster or slower. Exactly: the program ends
// normally, every reachable cell is visited, the report's walls are the true maze, the
// target is reached and no wall is touched. Generated mazes need nothing outside the
// repository; the contest mazes are skipped without their collection (MAZE_CONTEST_MAZES). A 32 x
// 32 contest maze with long corridors adds the case where a carried-over coast would pile up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sim/report/report_walls.h"
#include "sim/world/maze_files.h"
#include "sim/world/maze_generator.h"
#include "tests/e2e/maze_sim_run.h"

namespace sim {
namespace {

constexpr double kNominalRoundNs = 4.0;  // the shipped ideal profiles' busy-wait round

struct Job {
  std::string maze;  // "gN": generated 16 x 16 from seed N; otherwise a contest maze file
  std::string goal;
  int io;
  double start_delay_s;
  double round_ns;
};

std::string label(const Job& j) {
  std::string name = "io" + std::to_string(j.io) + "_" + j.maze;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  const long shift_us = std::lround((j.start_delay_s - 0.1) * 1e6);
  name += (shift_us < 0 ? "_start_minus_" : "_start_plus_") + std::to_string(std::labs(shift_us)) +
          "us";
  if (j.round_ns != kNominalRoundNs) {
    name += j.round_ns < kNominalRoundNs ? "_wait_rounds_fast" : "_wait_rounds_slow";
  }
  return name;
}

void PrintTo(const Job& j, std::ostream* os) {
  *os << label(j);
}

std::vector<Job> jobs() {
  // Shifts from a start 100 ms after switch-on: -99.7, -49.5, +0.3, +49.9, +99.7 ms.
  const double delays[] = {0.0003, 0.0505, 0.1003, 0.1499, 0.1997};
  std::vector<Job> out;
  for (const char* maze : {"g3", "g11", "g27", "japan2015-ef", "apec2017", "uk2015f", "taiwan2016f",
                           "allamerica2013"}) {
    for (int io : {7, 8}) {
      for (double d : delays) out.push_back({maze, "7,7", io, d, kNominalRoundNs});
      for (double round : {0.8 * kNominalRoundNs, 1.2 * kNominalRoundNs}) {
        out.push_back({maze, "7,7", io, delays[0], round});
        out.push_back({maze, "7,7", io, delays[4], round});
      }
    }
  }
  for (int io : {7, 8}) {
    for (double round : {0.8 * kNominalRoundNs, 1.2 * kNominalRoundNs}) {
      out.push_back({"japan2021hef", "15,15", io, delays[0], round});
    }
  }
  return out;
}

class IdealRobotsHold : public testing::TestWithParam<Job> {};

TEST_P(IdealRobotsHold, TheWholeJobExactly) {
  const Job& j = GetParam();
  std::vector<std::string> args;
  std::optional<Maze> maze;
  if (j.maze[0] == 'g') {
    const std::string seed = j.maze.substr(1);
    args = {"--generate", "16x16", "--seed", seed};
    Expected<Maze> generated = generateMaze(16, 16, std::stoull(seed));
    ASSERT_TRUE(generated) << generated.message();
    maze = *generated;
  } else {
    const std::string path = e2e::sharedMaze(j.maze + ".txt");
    SKIP_WITHOUT_CONTEST_MAZE(path);
    Expected<Maze> read = readMazeFile(path);
    ASSERT_TRUE(read) << read.message();
    maze = *read;
    args = {"--maze", path};
  }
  std::string robot = "ideal";
  if (j.round_ns != kNominalRoundNs) {
    robot = e2e::writeTestFile(
        "robot.robot", "name = ideal-other-pi\nbase = ideal-io" + std::to_string(j.io) +
                           "\nprocessor.busy_round_ns = " + std::to_string(j.round_ns) + "\n");
  }
  const std::vector<std::string> rest = {"--io",          std::to_string(j.io),
                                         "--robot",       robot,
                                         "--start-delay", std::to_string(j.start_delay_s),
                                         "--goal",        j.goal};
  args.insert(args.end(), rest.begin(), rest.end());

  const e2e::SimRun run = e2e::runMazeSim(args, label(j));
  ASSERT_EQ(run.exit_status, 0) << run.err;
  ASSERT_TRUE(run.summary.is_object()) << run.err;
  EXPECT_EQ(run.summary["collisions"], 0);
  EXPECT_EQ(run.summary["cells_visited"], run.summary["cells_reachable"]);
  EXPECT_EQ(run.summary["target_reached"], true);
  const WallCheck walls = checkReportWalls(*maze, {0, 0}, Side::North, run.out);
  EXPECT_TRUE(walls.ok) << walls.why;
}

INSTANTIATE_TEST_SUITE_P(, IdealRobotsHold, testing::ValuesIn(jobs()),
                         [](const auto& info) { return label(info.param); });

}  // namespace
}  // namespace sim
