/*
 * Keeps one flag per edge rather than per cell, so the two cells beside an edge cannot disagree
 * about it. WallGrid maps a cell and side to that flag and checks bounds before it does. Maze
 * wraps a grid, closes the outer boundary when built and refuses to open it later. Broken
 * preconditions go to brokenInvariant, which does not return, so the code after such a check can
 * rely on it.
 */
#include "sim/world/maze.h"

#include <string>

#include "sim/world/broken_invariant.h"

namespace sim {

Cell neighbour(Cell cell, Side side) {
  switch (side) {
    case Side::North:
      return {cell.x, cell.y + 1};
    case Side::East:
      return {cell.x + 1, cell.y};
    case Side::South:
      return {cell.x, cell.y - 1};
    case Side::West:
      return {cell.x - 1, cell.y};
  }
  return cell;
}

Side opposite(Side side) {
  return turnedClockwise(side, 2);
}

Side turnedClockwise(Side side, int quarter_turns) {
  // Adding 4 before the last % brings negative turns back into 0..3: North turned by -1 gives 3,
  // West, and West turned by 1 gives 0, North.
  return static_cast<Side>(((static_cast<int>(side) + quarter_turns) % 4 + 4) % 4);
}

char sideLetter(Side side) {
  // The string follows the numeric order of Side; reordering the enum means reordering the
  // letters.
  return "NESW"[static_cast<int>(side)];
}

std::optional<Side> sideFromLetter(std::string_view letter) {
  for (Side side : kSides) {
    // Exactly one capital letter matches, so "n", "NE" and an empty text all give nullopt.
    if (letter.size() == 1 && letter[0] == sideLetter(side)) return side;
  }
  return std::nullopt;
}

WallGrid::WallGrid(int width, int height) : width_(width), height_(height) {
  if (width < 1 || height < 1) {
    brokenInvariant("a wall grid of " + std::to_string(width) + " x " + std::to_string(height) +
                    " cells");
  }
  // There is one more row of horizontal edges than rows of cells, and one more column of vertical
  // edges than columns. A 6 x 6 grid has 42 + 42 = 84 flags.
  edges_.assign(static_cast<size_t>(width) * (height + 1) + static_cast<size_t>(width + 1) * height,
                0);
}

bool WallGrid::contains(Cell cell) const {
  return cell.x >= 0 && cell.x < width_ && cell.y >= 0 && cell.y < height_;
}

// The cell must be inside the grid, which both callers check first. Neighbours arrive at the same
// index: in a 3 x 2 grid the horizontal edges take 0 to 8, and the east side of (0, 1) and the
// west side of (1, 1) are both 9 + 1 * 2 + 1 = 12.
size_t WallGrid::edgeIndex(Cell cell, Side side) const {
  const size_t horizontal = static_cast<size_t>(width_) * (height_ + 1);
  switch (side) {
    case Side::South:
      return static_cast<size_t>(cell.y) * width_ + cell.x;
    case Side::North:
      return static_cast<size_t>(cell.y + 1) * width_ + cell.x;
    case Side::West:
      return horizontal + static_cast<size_t>(cell.x) * height_ + cell.y;
    case Side::East:
      return horizontal + static_cast<size_t>(cell.x + 1) * height_ + cell.y;
  }
  return 0;
}

bool WallGrid::wall(Cell cell, Side side) const {
  // The bounds test comes first, so no index is computed for a cell outside.
  return !contains(cell) || edges_[edgeIndex(cell, side)] != 0;
}

void WallGrid::setWall(Cell cell, Side side, bool present) {
  if (!contains(cell)) {
    brokenInvariant("a wall set on cell " + std::to_string(cell.x) + "," + std::to_string(cell.y) +
                    " outside a " + std::to_string(width_) + " x " + std::to_string(height_) +
                    " grid");
  }
  edges_[edgeIndex(cell, side)] = present ? 1 : 0;
}

// The 1 x 1 grid is a placeholder, as WallGrid has no default constructor. The real grid is
// allocated only after the size has passed the check.
Maze::Maze(int width, int height) : walls_(1, 1) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    brokenInvariant("a maze of " + std::to_string(width) + " x " + std::to_string(height) +
                    " cells (1 to " + std::to_string(kMaxSide) + " each way)");
  }
  walls_ = WallGrid(width, height);
  for (int x = 0; x < width; ++x) {
    walls_.setWall({x, 0}, Side::South, true);
    walls_.setWall({x, height - 1}, Side::North, true);
  }
  for (int y = 0; y < height; ++y) {
    walls_.setWall({0, y}, Side::West, true);
    walls_.setWall({width - 1, y}, Side::East, true);
  }
}

bool Maze::onBoundary(Cell cell, Side side) const {
  return !contains(neighbour(cell, side));
}

void Maze::setWall(Cell cell, Side side, bool present) {
  // An outside cell is let through here so that WallGrid::setWall reports it with its coordinates.
  // Setting an outer wall that is already present is allowed.
  if (!present && contains(cell) && onBoundary(cell, side)) {
    brokenInvariant("an outer wall of the maze opened");
  }
  walls_.setWall(cell, side, present);
}

void Maze::addStartMark(Cell cell) {
  if (!contains(cell)) brokenInvariant("a start mark outside the maze");
  // Marks are kept in the order added, repeats included, and since Maze compares all its members,
  // that order counts for equality.
  start_marks_.push_back(cell);
}

void Maze::addGoalMark(Cell cell) {
  if (!contains(cell)) brokenInvariant("a goal mark outside the maze");
  goal_marks_.push_back(cell);
}

}  // namespace sim
