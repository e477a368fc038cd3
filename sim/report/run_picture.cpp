#include "sim/report/run_picture.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

#include "sim/report/maze_svg.h"
#include "sim/run/trace_writer.h"

namespace sim {

namespace {

std::vector<Vec2> pointsOf(const std::vector<PathPoint>& path) {
  std::vector<Vec2> points;
  points.reserve(path.size());
  for (const PathPoint& p : path) points.push_back({p.x_mm, p.y_mm});
  return points;
}

}  // namespace

std::vector<CellSide> recordedWallsInTrueFrame(const WallDrawing& drawing,
                                               const ProgramFrame& frame) {
  std::vector<CellSide> out;
  for (const RecordedWall& w : recordedWalls(drawing)) {
    out.push_back({frame.toTrue({w.x, w.y}), frame.toTrueSide(w.side)});
  }
  return out;
}

void readPathsFromTrace(const std::string& trace_path, RunPicture& picture) {
  std::ifstream in(trace_path);
  std::string line;
  bool have_origin = false;
  double origin_x = 0, origin_y = 0, origin_rad = 0;
  while (std::getline(in, line)) {
    const auto s = parseTraceSampleLine(line);
    if (!s) continue;
    if (!have_origin) {
      have_origin = true;
      origin_x = s->true_x_mm;
      origin_y = s->true_y_mm;
      // North is 90 degrees counter-clockwise from east; each compass step turns 90 clockwise.
      origin_rad = (90.0 - 90.0 * static_cast<int>(picture.heading)) * std::numbers::pi / 180.0;
    }
    picture.true_path.push_back({s->true_x_mm, s->true_y_mm});
    // Odometry x runs along the start heading, y to its left.
    const double c = std::cos(origin_rad), sn = std::sin(origin_rad);
    picture.odometry_path.push_back({origin_x + c * s->odo_x_mm - sn * s->odo_y_mm,
                                     origin_y + sn * s->odo_x_mm + c * s->odo_y_mm});
  }
}

Expected<void> writeRunPicture(const RunPicture& p, const std::string& path) {
  MazePicture picture;
  picture.cell_pitch_mm = p.cell_pitch_mm;
  if (!p.recorded_walls.empty()) {
    // The recorded walls may reach one cell beyond the true maze; the grid covers them all.
    int x0 = p.recorded_walls.front().cell.x, x1 = x0;
    int y0 = p.recorded_walls.front().cell.y, y1 = y0;
    for (const CellSide& w : p.recorded_walls) {
      x0 = std::min(x0, w.cell.x), x1 = std::max(x1, w.cell.x);
      y0 = std::min(y0, w.cell.y), y1 = std::max(y1, w.cell.y);
    }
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
  out << renderSvg(p.maze, picture);
  out.close();
  if (!out) return Error{"cannot write the picture " + path};
  return {};
}

}  // namespace sim
