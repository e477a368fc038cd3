/*
 * Turns one-byte-per-cell wall data into a Maze and back. Reading takes the side length from the
 * byte count and leaves the edges to mazeFromCellWallBytes, which the .num reader uses as well;
 * cellWallBytes is its inverse for walls. Both directions rely on the index x * height + y and on
 * the bits of wallBit, so a change to either has to be made on both sides.
 */
#include <string>

#include "sim/world/maze_files.h"

namespace sim {

namespace {

// Wall bits of one cell.
uint8_t wallBit(Side side) {
  return static_cast<uint8_t>(1u << static_cast<int>(side));  // 0x01 north ... 0x08 west
}

}  // namespace

bool looksBinary(std::span<const uint8_t> bytes) {
  // The size is tested first, so an empty span never reaches bytes[0].
  return (bytes.size() == 256 || bytes.size() == 1024) && bytes[0] != 'o';
}

Expected<Maze> parseMazeBinary(std::span<const uint8_t> bytes) {
  if (bytes.size() != 256 && bytes.size() != 1024) {
    return Error{"a binary maze has 256 or 1024 bytes, not " + std::to_string(bytes.size())};
  }
  const int side = bytes.size() == 256 ? 16 : 32;
  return mazeFromCellWallBytes(side, side, bytes);
}

std::vector<uint8_t> cellWallBytes(const Maze& maze) {
  std::vector<uint8_t> bytes(static_cast<size_t>(maze.width()) * maze.height(), 0);
  for (int x = 0; x < maze.width(); ++x) {
    for (int y = 0; y < maze.height(); ++y) {
      // Columns lie one after another: with a height of 16, cell (2, 3) is byte 2 * 16 + 3 = 35.
      uint8_t& bits = bytes[static_cast<size_t>(x) * maze.height() + y];
      for (Side side : kSides) {
        if (maze.wall({x, y}, side)) bits |= wallBit(side);
      }
    }
  }
  return bytes;
}

Maze mazeFromCellWallBytes(int width, int height, std::span<const uint8_t> bytes) {
  Maze maze(width, height);
  auto says = [&](int x, int y, Side side) {
    return (bytes[static_cast<size_t>(x) * height + y] & wallBit(side)) != 0;
  };
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      // Each interior edge once, from the cell south or west of it.
      if (x + 1 < width) {
        maze.setWall({x, y}, Side::East, says(x, y, Side::East) || says(x + 1, y, Side::West));
      }
      if (y + 1 < height) {
        maze.setWall({x, y}, Side::North, says(x, y, Side::North) || says(x, y + 1, Side::South));
      }
    }
  }
  return maze;
}

}  // namespace sim
