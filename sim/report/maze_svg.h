// A picture of a run: the maze's true walls, the walls the program recorded, the true path
// and the odometry path, the start and the target.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/core/geometry2d.h"
#include "sim/world/maze.h"

namespace sim {

// What is drawn over the maze.
struct MazePicture {
  double cell_pitch_mm = 1.0;  // to place the paths, which are in millimetres
  // The program's walls, already turned into the maze's frame; its cell (0, 0) lies on the
  // maze's cell `recorded_origin`.
  std::optional<WallGrid> recorded;
  Cell recorded_origin;
  std::vector<Vec2> true_path_mm;
  std::vector<Vec2> odometry_path_mm;
  std::vector<Vec2> collisions_mm;
  std::optional<Cell> start;
  std::optional<Cell> target;
  std::string title;
};

// A standalone SVG document: the maze's true walls and the picture over them.
std::string renderSvg(const Maze& maze, const MazePicture& picture);

}  // namespace sim
