// The maze as solid matter: every wall is a slab of the wall thickness centred on its cell
// edge, and a post of the same thickness stands at every lattice point, as in a real maze.
// Cell (x, y) spans [x * pitch, (x + 1) * pitch] east and the same north; the south-west
// corner of the maze is the origin.
#pragma once

#include "sim/core/geometry2d.h"
#include "sim/world/maze.h"

namespace sim {

class MazeGeometry {
 public:
  // What a ray reports when it leaves the maze without meeting a wall (it cannot in a
  // closed maze; a start outside it might).
  static constexpr double kNothingMm = 100000.0;

  // The pitch is positive and wider than the walls, which are 0 or thicker.
  MazeGeometry(Maze maze, double pitch_mm, double wall_mm);

  const Maze& maze() const { return maze_; }

  Vec2 cellCentre(Cell cell) const;
  // The cell holding a point, clamped into the maze.
  Cell cellAt(Vec2 point) const;

  // True when the footprint overlaps any wall or post.
  bool hits(const TurnedBox& footprint) const;

  // Distance from `origin` along `angle` to the nearest wall or post face.
  double rayDistance(Vec2 origin, double angle) const;

 private:
  bool horizontalWall(int x, int line) const;  // the edge on line y = line * pitch
  bool verticalWall(int line, int y) const;    // the edge on line x = line * pitch
  Box horizontalBox(int x, int line) const;
  Box verticalBox(int line, int y) const;
  Box postBox(int line_x, int line_y) const;
  // Nearest entry of the ray into the solids around one cell (its four edges and posts).
  double nearestAroundCell(Cell cell, Vec2 origin, Vec2 dir, double best) const;
  double bruteForceRay(Vec2 origin, Vec2 dir) const;

  Maze maze_;
  double pitch_;
  double half_;  // half the wall thickness
};

}  // namespace sim
