// The simulator's one maze vocabulary: a rectangle of square cells with a wall flag on every
// edge. Cell (0, 0) is the south-west corner, x grows east and y north. `WallGrid` is any grid
// of edge flags (the walls a program recorded, say); `Maze` adds a closed outer boundary and
// the S and G marks a maze file may carry. Every maze source (text, binary, generated,
// built-in) gives a `Maze`; the launcher, the run configuration, the report and the world
// all speak of it in these words.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace sim {

// The four sides of a cell, clockwise; also the way the robot faces.
enum class Side { North = 0, East = 1, South = 2, West = 3 };

inline constexpr Side kSides[] = {Side::North, Side::East, Side::South, Side::West};

struct Cell {
  int x = 0;
  int y = 0;
  auto operator<=>(const Cell&) const = default;
};

// The neighbour of `cell` across `side`.
Cell neighbour(Cell cell, Side side);
Side opposite(Side side);
Side turnedClockwise(Side side, int quarter_turns);

// "N", "E", "S" or "W", as the command line and the run configuration write a heading.
char sideLetter(Side side);
std::optional<Side> sideFromLetter(std::string_view letter);

class WallGrid {
 public:
  // Every edge open; `width` and `height` are 1 or more.
  WallGrid(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  bool contains(Cell cell) const;

  // An edge is shared: setting the east side of (x, y) sets the west side of (x + 1, y).
  // Outside the grid nothing is open; a wall is set only on a cell of the grid.
  bool wall(Cell cell, Side side) const;
  void setWall(Cell cell, Side side, bool present);

  bool operator==(const WallGrid&) const = default;

 private:
  // Index of the flag of an edge; horizontal edges first (row y is the south edge of row y),
  // then vertical ones (column x is the west edge of column x).
  std::size_t edgeIndex(Cell cell, Side side) const;

  int width_;
  int height_;
  std::vector<uint8_t> edges_;
};

class Maze {
 public:
  // Large enough for every contest format with room to spare, small enough that a garbled
  // size cannot ask for gigabytes. The one limit of every maze source and of the run-status
  // block's visited cells.
  static constexpr int kMaxSide = 256;

  // One closed cell.
  Maze() : Maze(1, 1) {}
  // Only the outer walls; `width` and `height` lie in 1..kMaxSide (the sources check them).
  Maze(int width, int height);

  int width() const { return walls_.width(); }
  int height() const { return walls_.height(); }
  bool contains(Cell cell) const { return walls_.contains(cell); }
  bool onBoundary(Cell cell, Side side) const;

  // Outside the maze nothing is open.
  bool wall(Cell cell, Side side) const { return walls_.wall(cell, side); }
  // Only inside the maze, and never opening an outer edge: the robot must not leave it.
  void setWall(Cell cell, Side side, bool present);
  const WallGrid& walls() const { return walls_; }

  // Marks read from a file, on cells of the maze; kept for writing the file back, never
  // used for defaults.
  const std::vector<Cell>& startMarks() const { return start_marks_; }
  const std::vector<Cell>& goalMarks() const { return goal_marks_; }
  void addStartMark(Cell cell);
  void addGoalMark(Cell cell);

  bool operator==(const Maze&) const = default;

 private:
  WallGrid walls_;
  std::vector<Cell> start_marks_;
  std::vector<Cell> goal_marks_;
};

}  // namespace sim
