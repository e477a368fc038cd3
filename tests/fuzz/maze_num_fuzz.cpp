// The .num maze reader on any file: it either gives a maze or a message that says which line
// is wrong; a maze it gives must survive writing and reading back.
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "sim/world/maze_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const sim::Expected<sim::Maze> maze = sim::parseMazeNum(text);
  if (!maze) {
    FUZZ_CHECK(maze.message().rfind("line ", 0) == 0);
    return 0;
  }
  FUZZ_CHECK(maze->width() >= 1 && maze->width() <= sim::Maze::kMaxSide);
  FUZZ_CHECK(maze->height() >= 1 && maze->height() <= sim::Maze::kMaxSide);
  const std::string written = sim::formatMazeNum(*maze);
  const sim::Expected<sim::Maze> again = sim::parseMazeNum(written);
  FUZZ_CHECK(again && again->walls() == maze->walls());
  FUZZ_CHECK(sim::formatMazeNum(*again) == written);
  return 0;
}
