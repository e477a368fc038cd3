/*
 * Answers where things are in the maze in millimetres, whether a turned footprint touches a wall
 * or post, and how far a ray travels before it meets one. Walls and posts are not stored: their
 * boxes are computed from the pitch and half the wall thickness when asked for. Both hits and the
 * ray functions first narrow the search to nearby cells or grid lines, then ask horizontalWall and
 * verticalWall whether an edge is closed before testing its box. Posts are tested without such a
 * question, since they stand at every lattice point.
 */
#include "sim/world/maze_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "sim/world/broken_invariant.h"

namespace sim {

MazeGeometry::MazeGeometry(Maze maze, double pitch_mm, double wall_mm)
    : maze_(std::move(maze)), pitch_(pitch_mm), half_(wall_mm / 2) {
  // The comparisons are negated so that a NaN pitch or thickness, which fails every comparison, is
  // refused too.
  if (!(pitch_mm > 0) || !(wall_mm >= 0) || wall_mm >= pitch_mm) {
    brokenInvariant("a cell pitch of " + std::to_string(pitch_mm) + " mm with walls of " +
                    std::to_string(wall_mm) + " mm");
  }
}

Vec2 MazeGeometry::cellCentre(Cell cell) const {
  return {(cell.x + 0.5) * pitch_, (cell.y + 0.5) * pitch_};
}

Cell MazeGeometry::cellAt(Vec2 p) const {
  // Points on the far edge need the clamp: in a maze 16 cells wide, x = 16 * pitch gives column
  // 16, which becomes 15.
  int x = static_cast<int>(std::floor(p.x / pitch_));
  int y = static_cast<int>(std::floor(p.y / pitch_));
  return {std::clamp(x, 0, maze_.width() - 1), std::clamp(y, 0, maze_.height() - 1)};
}

bool MazeGeometry::horizontalWall(int x, int line) const {
  if (line == 0) return maze_.wall({x, 0}, Side::South);
  return maze_.wall({x, line - 1}, Side::North);
}

bool MazeGeometry::verticalWall(int line, int y) const {
  if (line == 0) return maze_.wall({0, y}, Side::West);
  return maze_.wall({line - 1, y}, Side::East);
}

// The slab runs half a thickness past both ends of its edge, so it covers the posts there and
// leaves no gap at a corner.
Box MazeGeometry::horizontalBox(int x, int line) const {
  return {{x * pitch_ - half_, line * pitch_ - half_},
          {(x + 1) * pitch_ + half_, line * pitch_ + half_}};
}

Box MazeGeometry::verticalBox(int line, int y) const {
  return {{line * pitch_ - half_, y * pitch_ - half_},
          {line * pitch_ + half_, (y + 1) * pitch_ + half_}};
}

Box MazeGeometry::postBox(int i, int j) const {
  return {{i * pitch_ - half_, j * pitch_ - half_}, {i * pitch_ + half_, j * pitch_ + half_}};
}

bool MazeGeometry::hits(const TurnedBox& footprint) const {
  const Box b = boundsOf(footprint);
  const int w = maze_.width();
  const int h = maze_.height();
  auto cells_from = [&](double lo, int count) {
    return std::clamp(static_cast<int>(std::floor((lo - half_) / pitch_)), 0, count - 1);
  };
  auto cells_to = [&](double hi, int count) {
    return std::clamp(static_cast<int>(std::floor((hi + half_) / pitch_)), 0, count - 1);
  };
  auto lines_from = [&](double lo, int count) {
    return std::clamp(static_cast<int>(std::ceil((lo - half_) / pitch_)), 0, count);
  };
  auto lines_to = [&](double hi, int count) {
    return std::clamp(static_cast<int>(std::floor((hi + half_) / pitch_)), 0, count);
  };
  const int x0 = cells_from(b.min.x, w), x1 = cells_to(b.max.x, w);
  const int y0 = cells_from(b.min.y, h), y1 = cells_to(b.max.y, h);
  const int i0 = lines_from(b.min.x, w), i1 = lines_to(b.max.x, w);
  const int j0 = lines_from(b.min.y, h), j1 = lines_to(b.max.y, h);
  for (int j = j0; j <= j1; ++j) {
    for (int x = x0; x <= x1; ++x) {
      if (horizontalWall(x, j) && overlaps(footprint, horizontalBox(x, j))) return true;
    }
  }
  for (int i = i0; i <= i1; ++i) {
    for (int y = y0; y <= y1; ++y) {
      if (verticalWall(i, y) && overlaps(footprint, verticalBox(i, y))) return true;
    }
    for (int j = j0; j <= j1; ++j) {
      if (overlaps(footprint, postBox(i, j))) return true;
    }
  }
  return false;
}

// Returns `best` unchanged when nothing around the cell is nearer, so a caller can pass the result
// from cell to cell as a running minimum.
double MazeGeometry::nearestAroundCell(Cell c, Vec2 origin, Vec2 dir, double best) const {
  auto consider = [&](const Box& box) {
    if (auto t = rayEntry(origin, dir, box); t && *t < best) best = *t;
  };
  if (horizontalWall(c.x, c.y)) consider(horizontalBox(c.x, c.y));
  if (horizontalWall(c.x, c.y + 1)) consider(horizontalBox(c.x, c.y + 1));
  if (verticalWall(c.x, c.y)) consider(verticalBox(c.x, c.y));
  if (verticalWall(c.x + 1, c.y)) consider(verticalBox(c.x + 1, c.y));
  for (int i = c.x; i <= c.x + 1; ++i) {
    for (int j = c.y; j <= c.y + 1; ++j) consider(postBox(i, j));
  }
  return best;
}

double MazeGeometry::bruteForceRay(Vec2 origin, Vec2 dir) const {
  // A start outside the maze gives the cell walk no first cell, so all cells are tried. Shared
  // walls and posts are tested more than once, which does not alter a minimum.
  double best = kNothingMm;
  for (int x = 0; x < maze_.width(); ++x) {
    for (int y = 0; y < maze_.height(); ++y) best = nearestAroundCell({x, y}, origin, dir, best);
  }
  return best;
}

double MazeGeometry::rayDistance(Vec2 origin, double angle) const {
  const Vec2 dir = direction(angle);
  const double width_mm = maze_.width() * pitch_;
  const double height_mm = maze_.height() * pitch_;
  // The outer walls reach half a thickness beyond the grid, so a start within that margin still
  // uses the walk, from the cell cellAt clamps it to.
  if (origin.x < -half_ || origin.y < -half_ || origin.x > width_mm + half_ ||
      origin.y > height_mm + half_) {
    return bruteForceRay(origin, dir);
  }
  // Walk the cells the ray crosses; the solids around a cell include everything that
  // reaches into it, so the first cell whose exit lies beyond the best hit ends the walk.
  Cell cell = cellAt(origin);
  const double inf = std::numeric_limits<double>::infinity();
  const int step_x = dir.x > 0 ? 1 : -1;
  const int step_y = dir.y > 0 ? 1 : -1;
  // How far along the ray the next vertical grid line lies. With a pitch of 180, origin.x = 90 in
  // column 0 and dir.x = 0.5 it is (180 - 90) / 0.5 = 180, and each further line adds delta_x =
  // 360. A ray with dir.x = 0 gets infinity, which avoids dividing by zero and means x never
  // steps.
  double next_x = dir.x == 0 ? inf : ((cell.x + (dir.x > 0 ? 1 : 0)) * pitch_ - origin.x) / dir.x;
  double next_y = dir.y == 0 ? inf : ((cell.y + (dir.y > 0 ? 1 : 0)) * pitch_ - origin.y) / dir.y;
  const double delta_x = dir.x == 0 ? inf : pitch_ / std::abs(dir.x);
  const double delta_y = dir.y == 0 ? inf : pitch_ / std::abs(dir.y);
  double best = kNothingMm;
  while (true) {
    best = nearestAroundCell(cell, origin, dir, best);
    const double exit = std::min(next_x, next_y);
    if (best <= exit) return best;
    // On a tie, where the ray passes through a lattice point, y steps first and x follows in the
    // next round at the same distance.
    if (next_x < next_y) {
      cell.x += step_x;
      next_x += delta_x;
    } else {
      cell.y += step_y;
      next_y += delta_y;
    }
    if (!maze_.contains(cell)) return best;
  }
}

}  // namespace sim
