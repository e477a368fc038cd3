// The run picture drawn by the world library's SVG writer.
#include <algorithm>
#include <fstream>

#include "sim/report/maze_svg.h"
#include "sim/report/run_picture.h"

namespace sim {

namespace {

std::vector<Vec2> pointsOf(const std::vector<PathPoint>& path) {
  std::vector<Vec2> points;
  points.reserve(path.size());
  for (const PathPoint& p : path) points.push_back({p.x_mm, p.y_mm});
  return points;
}

}  // namespace

bool writeRunPicture(const RunPicture& p, const std::string& path, std::string* error) {
  MazePicture picture;
  // Only a pointer is stored, so p must outlive the rendering below.
  picture.maze = &p.maze;
  picture.cell_pitch_mm = p.cell_pitch_mm;
  // front() below needs at least one wall; without walls the picture's recorded grid is not set.
  if (!p.recorded_walls.empty()) {
    // The recorded walls may reach one cell beyond the true maze; the grid covers them all.
    int x0 = p.recorded_walls.front().cell.x, x1 = x0;
    int y0 = p.recorded_walls.front().cell.y, y1 = y0;
    for (const CellSide& w : p.recorded_walls) {
      x0 = std::min(x0, w.cell.x), x1 = std::max(x1, w.cell.x);
      y0 = std::min(y0, w.cell.y), y1 = std::max(y1, w.cell.y);
    }
    // Both end cells count, hence the + 1: cells from x = -1 to 4 need 6 columns, and a wall at x
    // = -1 goes into column 0. The subtracted corner is handed on as recorded_origin, which keeps
    // the grid's place relative to the maze.
    WallGrid grid(x1 - x0 + 1, y1 - y0 + 1);
    for (const CellSide& w : p.recorded_walls) {
      grid.setWall({w.cell.x - x0, w.cell.y - y0}, w.side, true);
    }
    picture.recorded = grid;
    picture.recorded_origin = {x0, y0};
  }
  picture.true_path_mm = pointsOf(p.true_path);
  picture.odometry_path_mm = pointsOf(p.odometry_path);
  picture.start = p.start;
  picture.target = p.target;
  picture.title = "maze-sim run";

  std::ofstream out(path, std::ios::trunc);
  out << renderSvg(picture);
  out.close();
  if (!out) {
    // The message is optional: a caller that passes null still gets the false.
    if (error) *error = "cannot write the picture " + path;
    return false;
  }
  return true;
}

}  // namespace sim
