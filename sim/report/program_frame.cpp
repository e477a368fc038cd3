/*
 * Converts between true cells and the program's map cells in two steps, a quarter-turn rotation
 * about the start cell and a shift by the south-west corner of the visited area. fromVisited fixes
 * the start, the heading and the shift; toMap rotates and then shifts, while toTrue undoes the
 * shift before it rotates back, so each inverts the other. A side has no position and needs just
 * the rotation. The shift comes from the visited cells, so a frame built after more exploring can
 * number the same true cell differently.
 */
#include "sim/report/program_frame.h"

#include <algorithm>
#include <climits>

namespace sim {

namespace {

// A true offset (dx, dy) seen by a robot facing `heading`: x to its right, y ahead.
MapCell rotateIntoMap(int dx, int dy, Side heading) {
  // Facing east, the cell one step east, (1, 0), is straight ahead and becomes (0, 1), while the
  // cell to the north, (0, 1), is on the left and becomes (-1, 0).
  switch (heading) {
    case Side::North:
      return {dx, dy};
    case Side::East:
      return {-dy, dx};
    case Side::South:
      return {-dx, -dy};
    case Side::West:
      return {dy, -dx};
  }
  return {dx, dy};
}

// The exact inverse of rotateIntoMap, case by case; a change to one needs the matching change in
// the other. For East, (0, 1) goes back to (1, 0).
Cell rotateOutOfMap(int mx, int my, Side heading) {
  switch (heading) {
    case Side::North:
      return {mx, my};
    case Side::East:
      return {my, -mx};
    case Side::South:
      return {-mx, -my};
    case Side::West:
      return {-my, mx};
  }
  return {mx, my};
}

}  // namespace

std::optional<ProgramFrame> ProgramFrame::fromVisited(Cell start, Side heading,
                                                      const std::vector<Cell>& visited) {
  // Without a cell the minima and maxima below would keep their INT_MAX and INT_MIN seeds, and the
  // size computed from them would overflow.
  if (visited.empty()) return std::nullopt;
  int min_x = INT_MAX, min_y = INT_MAX, max_x = INT_MIN, max_y = INT_MIN;
  for (Cell c : visited) {
    // The extent is measured after the rotation, since a turn east or west swaps width and height.
    // From start (0, 0) facing east, the cells (0, 0), (1, 0), (1, 1) become (0, 0), (0, 1), (-1,
    // 1): origin (-1, 0), a 2 x 2 map, with the start at map cell (1, 0).
    const MapCell m = rotateIntoMap(c.x - start.x, c.y - start.y, heading);
    min_x = std::min(min_x, m.x);
    min_y = std::min(min_y, m.y);
    max_x = std::max(max_x, m.x);
    max_y = std::max(max_y, m.y);
  }
  ProgramFrame f;
  f.start_ = start;
  f.heading_ = heading;
  f.origin_ = {min_x, min_y};
  f.width_ = max_x - min_x + 1;
  f.height_ = max_y - min_y + 1;
  return f;
}

MapCell ProgramFrame::toMap(Cell true_cell) const {
  // A cell outside the visited area is converted too, and may give negative coordinates or ones
  // past the map's size.
  const MapCell m = rotateIntoMap(true_cell.x - start_.x, true_cell.y - start_.y, heading_);
  return {m.x - origin_.x, m.y - origin_.y};
}

Cell ProgramFrame::toTrue(MapCell map_cell) const {
  const Cell d = rotateOutOfMap(map_cell.x + origin_.x, map_cell.y + origin_.y, heading_);
  return {start_.x + d.x, start_.y + d.y};
}

Side ProgramFrame::toTrueSide(Side map_side) const {
  // The heading's value counts clockwise quarter turns from north, so with an east start the map's
  // west is true north.
  return turnedClockwise(map_side, static_cast<int>(heading_));
}

}  // namespace sim
