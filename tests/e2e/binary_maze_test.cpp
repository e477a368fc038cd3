// A maze in the 256-byte binary format runs exactly as the same maze drawn in the text
// format: byte i is cell x = i / 16, y = i mod 16 from the south-west, so byte 1 is the cell
// north of the start.
#include <gtest/gtest.h>

#include <string>

#include "sim/world/maze.h"
#include "sim/world/maze_files.h"
#include "tests/e2e/maze_sim_run.h"

namespace e2e {
namespace {

using sim::Side;

// A 16 x 16 maze closed everywhere but a hook of five cells at the south-west corner, so the
// whole job stays short: north twice from the start, east, then south.
sim::Maze hookInTheCorner() {
  sim::Maze maze(16, 16);
  for (int x = 0; x < 16; ++x) {
    for (int y = 0; y < 16; ++y) {
      if (x < 15) maze.setWall({x, y}, Side::East, true);
      if (y < 15) maze.setWall({x, y}, Side::North, true);
    }
  }
  maze.setWall({0, 0}, Side::North, false);
  maze.setWall({0, 1}, Side::North, false);
  maze.setWall({0, 2}, Side::East, false);
  maze.setWall({1, 2}, Side::South, false);
  return maze;
}

std::string binaryFormOf(const sim::Maze& maze) {
  std::string bytes(256, '\0');
  for (int i = 0; i < 256; ++i) {
    const sim::Cell c{i / 16, i % 16};
    bytes[i] = static_cast<char>(
        (maze.wall(c, Side::North) ? 0x01 : 0) | (maze.wall(c, Side::East) ? 0x02 : 0) |
        (maze.wall(c, Side::South) ? 0x04 : 0) | (maze.wall(c, Side::West) ? 0x08 : 0));
  }
  return bytes;
}

TEST(BinaryMaze, RunsAsTheSameMazeDrawnInText) {
  const sim::Maze maze = hookInTheCorner();
  const std::string binary = writeTestFile("hook.bin", binaryFormOf(maze));
  const std::string text = writeTestFile("hook.txt", sim::formatMazeText(maze));
  const SimRun from_binary = runMazeSim({"--maze", binary, "--goal", "1,1"}, "binary");
  const SimRun from_text = runMazeSim({"--maze", text, "--goal", "1,1"}, "text");
  ASSERT_EQ(from_binary.exit_status, 0) << from_binary.err;
  ASSERT_EQ(from_text.exit_status, 0) << from_text.err;
  EXPECT_EQ(from_binary.out, from_text.out);
  ASSERT_TRUE(from_binary.summary.is_object());
  EXPECT_EQ(from_binary.summary["cells_reachable"], 5);
  EXPECT_EQ(from_binary.summary["cells_visited"], 5);
  EXPECT_EQ(from_binary.summary["collisions"], 0);
  EXPECT_EQ(from_binary.summary["final_cell"], (std::vector<int>{1, 1}));
  EXPECT_EQ(from_binary.summary["sim_seconds"], from_text.summary["sim_seconds"]);
}

}  // namespace
}  // namespace e2e
