#include <string>

#include "sim/world/maze_files.h"

namespace sim {

namespace {
constexpr uint8_t kNorthBit = 0x01;
constexpr uint8_t kEastBit = 0x02;
constexpr uint8_t kSouthBit = 0x04;
constexpr uint8_t kWestBit = 0x08;
}  // namespace

bool looksBinary(std::span<const uint8_t> bytes) {
  return (bytes.size() == 256 || bytes.size() == 1024) && bytes[0] != 'o';
}

Maze parseMazeBinary(std::span<const uint8_t> bytes) {
  if (bytes.size() != 256 && bytes.size() != 1024) {
    throw MazeFileError(MazeFileError::Kind::Malformed,
                        "a binary maze has 256 or 1024 bytes, not " + std::to_string(bytes.size()));
  }
  const int side = bytes.size() == 256 ? 16 : 32;
  Maze maze(side, side);
  auto at = [&](int x, int y) { return bytes[static_cast<size_t>(x) * side + y]; };
  for (int x = 0; x < side; ++x) {
    for (int y = 0; y < side; ++y) {
      // Each interior edge once, from the cell south or west of it.
      if (x + 1 < side) {
        bool present = (at(x, y) & kEastBit) || (at(x + 1, y) & kWestBit);
        maze.setWall({x, y}, Side::East, present);
      }
      if (y + 1 < side) {
        bool present = (at(x, y) & kNorthBit) || (at(x, y + 1) & kSouthBit);
        maze.setWall({x, y}, Side::North, present);
      }
    }
  }
  return maze;
}

}  // namespace sim
