#include "sim/report/run_picture.h"

#include <cmath>
#include <fstream>
#include <numbers>

#include "sim/run/trace_writer.h"

namespace sim {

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

}  // namespace sim
