// The binary maze reader on any bytes. The first byte picks the length: the rest as it
// stands, or cut or padded to 256 or 1024 bytes so most inputs reach the wall decoding. A
// maze it gives is 16 x 16 or 32 x 32, has each wall either cell's byte names, and survives
// a round trip through the text format.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "check.h"
#include "sim/world/maze_files.h"

namespace {

constexpr uint8_t kBits[] = {0x01, 0x02, 0x04, 0x08};  // north, east, south, west
constexpr sim::Side kSides[] = {sim::Side::North, sim::Side::East, sim::Side::South,
                                sim::Side::West};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> bytes(data + 1, data + size);
  if (data[0] % 3 == 1) bytes.resize(256);
  if (data[0] % 3 == 2) bytes.resize(1024);
  const sim::Expected<sim::Maze> parsed = sim::parseMazeBinary(std::span<const uint8_t>(bytes));
  if (!parsed) {
    FUZZ_CHECK(bytes.size() != 256 && bytes.size() != 1024);
    return 0;
  }
  const sim::Maze& maze = *parsed;
  const int side = bytes.size() == 256 ? 16 : 32;
  FUZZ_CHECK(maze.width() == side && maze.height() == side);
  for (int x = 0; x < side; ++x) {
    for (int y = 0; y < side; ++y) {
      const uint8_t cell = bytes[static_cast<size_t>(x) * side + y];
      for (int k = 0; k < 4; ++k) {
        const sim::Cell here{x, y};
        const bool boundary = maze.onBoundary(here, kSides[k]);
        bool named = boundary || (cell & kBits[k]) != 0;
        if (!boundary) {
          const sim::Cell there = sim::neighbour(here, kSides[k]);
          named = named ||
                  (bytes[static_cast<size_t>(there.x) * side + there.y] & kBits[(k + 2) % 4]) != 0;
        }
        FUZZ_CHECK(maze.wall(here, kSides[k]) == named);
      }
    }
  }
  const sim::Expected<sim::Maze> again = sim::parseMazeText(sim::formatMazeText(maze));
  FUZZ_CHECK(again && again->walls() == maze.walls());
  // The run configuration's cell bytes of the maze read back as the same maze.
  FUZZ_CHECK(sim::mazeFromCellWallBytes(side, side, sim::cellWallBytes(maze)) == maze);
  return 0;
}
