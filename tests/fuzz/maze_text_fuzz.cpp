// The text maze reader on any file: it either gives a maze or throws its own error, with a
// position inside the text; a maze it gives must survive writing and reading back.
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "sim/world/maze_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  sim::Maze maze(1, 1);
  try {
    maze = sim::parseMazeText(text);
  } catch (const sim::MazeFileError& e) {
    FUZZ_CHECK(e.kind() == sim::MazeFileError::Kind::Malformed);
    FUZZ_CHECK(e.line() >= 0 && e.column() >= 0);
    return 0;
  }
  FUZZ_CHECK(maze.width() >= 1 && maze.width() <= sim::Maze::kMaxSide);
  FUZZ_CHECK(maze.height() >= 1 && maze.height() <= sim::Maze::kMaxSide);
  const std::string written = sim::formatMazeText(maze);
  const sim::Maze again = sim::parseMazeText(written);
  FUZZ_CHECK(again == maze);
  FUZZ_CHECK(sim::formatMazeText(again) == written);
  return 0;
}
