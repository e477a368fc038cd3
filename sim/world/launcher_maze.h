// What the launcher needs from the maze world: the true walls of a maze, a file reader, the
// generator and the built-in maze. The world library provides the real reader and generator;
// this header is the whole seam, so switching to it touches only the implementation file.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace sim {

// Compass directions of the true maze, clockwise.
enum class Compass { N = 0, E = 1, S = 2, W = 3 };

// A cell of the true maze: 0-based, x east, y north, (0, 0) the south-west cell.
struct GridCell {
  int x = 0;
  int y = 0;
  bool operator==(const GridCell&) const = default;
};

// Wall bits of one cell, as in the 256-byte binary maze format.
inline constexpr uint8_t kWallNorth = 0x01;
inline constexpr uint8_t kWallEast = 0x02;
inline constexpr uint8_t kWallSouth = 0x04;
inline constexpr uint8_t kWallWest = 0x08;

uint8_t wallBit(Compass side);
Compass turnedClockwise(Compass c, int quarter_turns);
GridCell neighbour(GridCell c, Compass side);

// The largest side the launcher and the run-status block handle.
inline constexpr int kMaxMazeSide = 128;

struct MazeWalls {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> cells;  // wall bits of cell (x, y) at x * height + y

  static MazeWalls closedGrid(int width, int height);  // every wall present
  bool contains(GridCell c) const { return c.x >= 0 && c.y >= 0 && c.x < width && c.y < height; }
  bool wall(GridCell c, Compass side) const;
  // Sets or clears the wall on both cells that share the edge.
  void setWall(GridCell c, Compass side, bool present);
  bool operator==(const MazeWalls&) const = default;
};

// Cells reachable from `start` over open edges (start included); 0 if start is outside.
int reachableCellCount(const MazeWalls& maze, GridCell start);

struct MazeLoadError {
  int line = 0;    // 1-based; 0 when the file as a whole is at fault
  int column = 0;  // 1-based; 0 when no column applies
  std::string message;
};

// Reads a maze file in the contest text format or the binary format.
std::variant<MazeWalls, MazeLoadError> loadMazeWalls(const std::string& path);

// A maze of width x height cells made from `seed`; the same seed gives the same maze.
MazeWalls generateMazeWalls(int width, int height, uint64_t seed);

// The project's own default maze.
MazeWalls builtInMazeWalls();

class Maze;
// Between the world's maze and the launcher's wall bits.
MazeWalls wallsOf(const Maze& maze);
Maze mazeOf(const MazeWalls& walls);

}  // namespace sim
