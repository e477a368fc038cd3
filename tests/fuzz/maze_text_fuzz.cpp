// The text maze reader on any file: it either gives a maze or a message that says where the
// drawing breaks; a maze it gives must survive writing and reading back.
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "sim/world/maze_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const sim::Expected<sim::Maze> maze = sim::parseMazeText(text);
  if (!maze) {
    FUZZ_CHECK(maze.message().rfind("line ", 0) == 0);
    FUZZ_CHECK(maze.message().find(", column ") != std::string::npos);
    return 0;
  }
  FUZZ_CHECK(maze->width() >= 1 && maze->width() <= sim::Maze::kMaxSide);
  FUZZ_CHECK(maze->height() >= 1 && maze->height() <= sim::Maze::kMaxSide);
  const std::string written = sim::formatMazeText(*maze);
  const sim::Expected<sim::Maze> again = sim::parseMazeText(written);
  FUZZ_CHECK(again && *again == *maze);
  FUZZ_CHECK(sim::formatMazeText(*again) == written);
  return 0;
}
