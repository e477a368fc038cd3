// --generate WxH --seed N: the seed makes the maze, so one seed gives the same maze and the
// same run, and another seed another maze.
#include <gtest/gtest.h>

#include <string>

#include "sim/world/flood_fill.h"
#include "sim/world/maze_generator.h"
#include "tests/e2e/maze_sim_run.h"

namespace e2e {
namespace {

SimRun generated(const char* seed, const std::string& tag) {
  return runMazeSim({"--generate", "4x4", "--seed", seed, "--goal", "3,3"}, tag,
                    /*with_trace=*/true);
}

void expectCompleted(const SimRun& run, int seed) {
  ASSERT_EQ(run.exit_status, 0) << run.err;
  ASSERT_TRUE(run.summary.is_object()) << run.err;
  EXPECT_EQ(run.summary["seed"], seed);
  EXPECT_EQ(run.summary["cells_reachable"],
            sim::FloodFill(*sim::generateMaze(4, 4, seed), {0, 0}).cells().size());
  EXPECT_EQ(run.summary["cells_visited"], run.summary["cells_reachable"]);
  EXPECT_EQ(run.summary["collisions"], 0);
  EXPECT_EQ(run.summary["final_cell"], (std::vector<int>{3, 3}));
}

// The part of the report that draws the walls the program found.
std::string wallDrawing(const std::string& out) {
  const size_t from = out.find("地图打印：");
  const size_t to = out.find("请输入目标点");
  if (from == std::string::npos || to == std::string::npos) return {};
  return out.substr(from, to - from);
}

TEST(GeneratedMaze, OneSeedGivesTheSameMazeAndRun) {
  const SimRun first = generated("5", "first");
  const SimRun second = generated("5", "second");
  expectCompleted(first, 5);
  expectCompleted(second, 5);
  EXPECT_EQ(first.out, second.out);
  EXPECT_TRUE(first.trace == second.trace) << "the traces differ";
}

TEST(GeneratedMaze, AnotherSeedGivesAnotherMaze) {
  ASSERT_FALSE(*sim::generateMaze(4, 4, 1) == *sim::generateMaze(4, 4, 2));
  const SimRun one = generated("1", "seed1");
  const SimRun two = generated("2", "seed2");
  expectCompleted(one, 1);
  expectCompleted(two, 2);
  ASSERT_FALSE(wallDrawing(one.out).empty()) << one.out;
  EXPECT_NE(wallDrawing(one.out), wallDrawing(two.out));
}

}  // namespace
}  // namespace e2e
