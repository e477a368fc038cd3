// The program's map and the true maze. The program calls the way it faces at the start
// north and grows its map as it explores, so its map is the true maze turned by the start
// heading and shifted so that its south-west explored cell is (0, 0). Pure functions.
#pragma once

#include <optional>
#include <vector>

#include "sim/world/maze.h"

namespace sim {

// A cell or edge side in the program's map: 0-based, x to the right of the start heading,
// y along it.
struct MapCell {
  int x = 0;
  int y = 0;
  bool operator==(const MapCell&) const = default;
};

// What the user types: 1-based map coordinates.
struct TypedTarget {
  int x = 0;
  int y = 0;
  bool operator==(const TypedTarget&) const = default;
};

class ProgramFrame {
 public:
  // The frame after an exploration that visited `visited` (true cells, the start among
  // them or not); nullopt when nothing was visited.
  static std::optional<ProgramFrame> fromVisited(Cell start, Side heading,
                                                 const std::vector<Cell>& visited);

  MapCell toMap(Cell true_cell) const;
  Cell toTrue(MapCell map_cell) const;
  // The true side that a side of the program's map faces (its north is the start heading).
  Side toTrueSide(Side map_side) const;

  int mapWidth() const { return width_; }
  int mapHeight() const { return height_; }

 private:
  Cell start_;
  Side heading_ = Side::North;
  MapCell origin_;  // the map's south-west cell, as an offset from the start cell
  int width_ = 0;
  int height_ = 0;
};

}  // namespace sim
