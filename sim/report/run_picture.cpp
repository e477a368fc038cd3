/*
 * Turns the trace of a run into its picture. One pass over the trace gathers the paths, the
 * collisions, the end and the walls the program still held at the end. Those walls are then sorted
 * against the true maze, the area to draw is worked out, and the result goes to the SVG renderer.
 * Walls are matched by physical edge, since one wall can be named from either of the cells it
 * parts.
 */
#include "sim/report/run_picture.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <tuple>

#include "sim/report/odometry_on_truth.h"
#include "sim/run/trace_reader.h"
#include "sim/world/flood_fill.h"

namespace sim {

namespace {

// One name per physical edge: the south or west side of some cell.
using EdgeKey = std::tuple<int, int, bool>;

// A north or east side is renamed as the south or west side of the neighbour, so both names of an
// edge give one key: the east side of 2,3 and the west side of 3,3 both become (3, 3, true).
EdgeKey edgeOf(CellSide w) {
  if (w.side == Side::North || w.side == Side::East) {
    w.cell = neighbour(w.cell, w.side);
    w.side = opposite(w.side);
  }
  return {w.cell.x, w.cell.y, w.side == Side::West};
}

// The test for an empty list keeps back() valid even when the caller asks for no new line.
void extend(std::vector<Polyline>& lines, bool start_new, Vec2 point) {
  if (start_new || lines.empty()) lines.emplace_back();
  lines.back().push_back(point);
}

}  // namespace

TracedRun readTracedRun(const std::string& trace_path, Side start_heading) {
  TracedRun t;
  OdometryOnTruth odometry(start_heading);
  // Empty until the first row, so that row opens a stretch without looking for an earlier one to
  // close.
  std::optional<bool> on_route;
  // Keyed by edge, so a wall recorded from one cell and withdrawn from the other is the same
  // entry; the value keeps the cell and side that named it last.
  std::map<EdgeKey, CellSide> walls;
  std::set<Cell> cells;
  // A trace cut short holds what it holds: that is drawn all the same.
  (void)readTrace(trace_path, [&](const TraceRow& r) {
    const Vec2 at{r.true_x_mm, r.true_y_mm};
    const bool route = r.phase == RunPhase::Route;
    if (on_route != route) {
      // A new stretch begins where the last one ended.
      if (on_route) (*on_route ? t.route : t.exploration).back().push_back(at);
      extend(route ? t.route : t.exploration, true, at);
      on_route = route;
    } else {
      extend(route ? t.route : t.exploration, false, at);
    }
    const OdometryOnTruth::Placed believed = odometry.place(r);
    // Each anchor starts a new polyline, so the jump to the anchored place is not drawn as a
    // movement.
    extend(t.odometry, believed.anchored, believed.at_mm);
    if (r.event == TraceEvent::Settle) t.odometry_anchored_on_settles = true;
    if (r.event == TraceEvent::Collision) t.collisions.push_back(at);
    if (r.event == TraceEvent::Wall && r.at && r.side && r.value) {
      const CellSide w{*r.at, *r.side};
      // A value of zero withdraws the wall, which leaves only those still standing when the trace
      // ends.
      if (*r.value != 0) {
        walls[edgeOf(w)] = w;
      } else {
        walls.erase(edgeOf(w));
      }
    }
    cells.insert(r.program_cell);
    t.end = at;
    t.end_heading_deg = r.true_heading_deg;
  });
  for (const auto& [key, w] : walls) t.recorded_walls.push_back(w);
  t.program_cells.assign(cells.begin(), cells.end());
  // A stretch of one point draws nothing.
  std::erase_if(t.odometry, [](const Polyline& p) { return p.size() < 2; });
  return t;
}

WallComparison compareWalls(const Maze& maze, const std::vector<CellSide>& recorded,
                            const std::vector<Cell>& program_cells) {
  WallComparison out;
  std::set<EdgeKey> seen;
  for (const CellSide& w : recorded) {
    seen.insert(edgeOf(w));
    (maze.wall(w.cell, w.side) ? out.agreed : out.phantom).push_back(w);
  }
  std::set<EdgeKey> said;
  for (Cell c : program_cells) {
    if (!maze.contains(c)) continue;
    for (Side side : kSides) {
      const EdgeKey key = edgeOf({c, side});
      // An edge between two listed cells comes up twice, once from each; the insert into said lets
      // it through the first time only. It stands last in the test so that it runs only for true
      // walls that were not recorded.
      if (maze.wall(c, side) && !seen.contains(key) && said.insert(key).second) {
        out.missed.push_back({c, side});
      }
    }
  }
  return out;
}

// Grows a rectangle from the start cell, both corners included, and skips cells outside the maze.
// From start 1,1 with cells 0,2 and 3,1 it becomes 0,1 to 3,2.
std::pair<Cell, Cell> activeArea(const Maze& maze, Cell start, const std::vector<Cell>& also) {
  Cell from = start, to = start;
  auto take = [&](Cell c) {
    if (!maze.contains(c)) return;
    from = {std::min(from.x, c.x), std::min(from.y, c.y)};
    to = {std::max(to.x, c.x), std::max(to.y, c.y)};
  };
  const FloodFill fill(maze, start);
  for (Cell c : fill.cells()) take(c);
  for (Cell c : also) take(c);
  return {from, to};
}

std::string renderRunPicture(const RunPicture& p) {
  const TracedRun& t = p.traced;
  MazePicture picture;
  picture.cell_pitch_mm = p.cell_pitch_mm;
  // A copy, because the goal is added for the area only and must not count as a cell the program
  // was in when the walls are compared.
  std::vector<Cell> also = t.program_cells;
  if (p.goal) also.push_back(*p.goal);
  std::tie(picture.area_from, picture.area_to) = activeArea(p.maze, p.start, also);
  const WallComparison walls = compareWalls(p.maze, t.recorded_walls, t.program_cells);
  picture.agreed_walls = walls.agreed;
  picture.phantom_walls = walls.phantom;
  picture.missed_walls = walls.missed;
  picture.exploration = t.exploration;
  picture.route = t.route;
  picture.odometry = t.odometry;
  picture.odometry_label =
      t.odometry_anchored_on_settles
          ? "odometry (what the program believed), restarted where the robot was put on the grid"
          : "odometry (what the program believed), from the start";
  picture.collisions_mm = t.collisions;
  picture.end_mm = t.end;
  picture.end_heading_deg = t.end_heading_deg;
  picture.start = p.start;
  picture.goal = p.goal;
  picture.caption = p.caption;
  // front() needs at least one caption line, hence the fixed title for an empty caption.
  picture.title = p.caption.empty() ? "maze-sim run" : p.caption.front();
  return renderSvg(p.maze, picture);
}

Expected<void> writeRunPicture(const RunPicture& p, const std::string& path) {
  std::ofstream out(path, std::ios::trunc);
  out << renderRunPicture(p);
  // Closed before the test, because the last buffered bytes are written only now and may still
  // fail; a file that did not open is caught by the same test.
  out.close();
  if (!out) return Error{"cannot write the picture " + path};
  return {};
}

std::vector<CellSide> recordedWallsInTrueFrame(const WallDrawing& drawing,
                                               const ProgramFrame& frame) {
  std::vector<CellSide> out;
  for (const RecordedWall& w : recordedWalls(drawing)) {
    // Position and side are both turned, since a turned frame changes which way a side faces as
    // well as where its cell lies.
    out.push_back({frame.toTrue({w.x, w.y}), frame.toTrueSide(w.side)});
  }
  return out;
}

}  // namespace sim
