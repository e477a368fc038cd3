// A picture of a run as SVG: the maze's true walls over the cells worth drawing, with cell
// coordinates along two sides; the program's walls, split into those that agree with the
// truth, those where the truth has none (phantom) and the true walls it did not record
// around the cells it was in (missed); the true path while exploring and on the route, the
// odometry as the program believed it, the start, the goal, every collision and where the
// robot ended; a caption above and a legend for every mark below.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/core/geometry2d.h"
#include "sim/world/maze.h"

namespace sim {

// A wall on one side of a true cell. The cell may lie just outside the maze when the
// program recorded a wall beyond its border.
struct CellSide {
  Cell cell;
  Side side = Side::North;
  bool operator==(const CellSide&) const = default;
};

using Polyline = std::vector<Vec2>;  // millimetres, true frame

// What is drawn over the maze.
struct MazePicture {
  double cell_pitch_mm = 1.0;  // to place the paths, which are in millimetres
  // The cells drawn, corners included; the whole maze when `area_to` lies before
  // `area_from`.
  Cell area_from{0, 0};
  Cell area_to{-1, -1};
  std::vector<CellSide> agreed_walls;
  std::vector<CellSide> phantom_walls;
  std::vector<CellSide> missed_walls;
  std::vector<Polyline> exploration;
  std::vector<Polyline> route;
  std::vector<Polyline> odometry;
  std::string odometry_label = "odometry";
  std::vector<Vec2> collisions_mm;
  std::optional<Vec2> end_mm;
  double end_heading_deg = 0;  // counter-clockwise from east
  std::optional<Cell> start;
  std::optional<Cell> goal;
  std::string title;
  std::vector<std::string> caption;  // lines above the maze
};

// A standalone SVG document. Text from outside (the title, the caption) is escaped.
std::string renderSvg(const Maze& maze, const MazePicture& picture);

}  // namespace sim
