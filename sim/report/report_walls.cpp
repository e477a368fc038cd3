/*
 * Checks the wall drawing a program printed against the true maze, edge by edge. A flood fill from
 * the start gives the reachable cells, and a frame built from them sets the expected map size and
 * turns map positions and sides into true ones. The frame, the drawing and the size are tested in
 * that order, and the first that fails is returned as the reason; only then are the edges
 * compared.
 */
#include "sim/report/report_walls.h"

#include <optional>

#include "sim/report/program_frame.h"
#include "sim/report/program_report.h"
#include "sim/world/flood_fill.h"

namespace sim {

namespace {

std::string sideName(Side side) {
  return side == Side::South ? "south" : "west";
}

}  // namespace

WallCheck checkReportWalls(const Maze& maze, Cell start, Side heading,
                           std::string_view program_output) {
  const FloodFill reach(maze, start);
  const std::optional<ProgramFrame> frame =
      ProgramFrame::fromVisited(start, heading, reach.cells());
  if (!frame) return {false, "the start cell is outside the maze"};

  const ProgramReport report = parseProgramReport(program_output);
  if (!report.has_walls || !report.walls.complete) return {false, "no complete wall drawing"};
  const WallDrawing& walls = report.walls;
  const int width = frame->mapWidth();
  const int height = frame->mapHeight();
  if (walls.width != width || walls.height != height) {
    return {false, "map " + std::to_string(walls.width) + " x " + std::to_string(walls.height) +
                       ", reachable part " + std::to_string(width) + " x " +
                       std::to_string(height)};
  }

  // The range test comes first because the loops below also ask for positions one step outside the
  // map, at -1 and at width or height.
  auto reachableAt = [&](MapCell m) {
    if (m.x < 0 || m.y < 0 || m.x >= width || m.y >= height) return false;
    return reach.reaches(frame->toTrue(m));
  };
  // The edge is looked up from whichever of its two cells is reachable, m first; seen from the
  // other cell, the same edge is the opposite side.
  auto expectedWall = [&](MapCell m, Side side, MapCell other) {
    if (reachableAt(m)) return maze.wall(frame->toTrue(m), frame->toTrueSide(side));
    if (reachableAt(other)) {
      return maze.wall(frame->toTrue(other), frame->toTrueSide(opposite(side)));
    }
    return false;
  };

  int differing = 0;
  std::string first;
  auto compare = [&](int x, int y, Side side, bool drawn, MapCell other) {
    const bool expected = expectedWall({x, y}, side, other);
    if (drawn == expected) return;
    if (differing++ == 0) {
      first = sideName(side) + " edge of map position " + std::to_string(x) + "," +
              std::to_string(y) + (drawn ? " drawn but open" : " open but a wall");
    }
  };
  // South and west edges alone name each edge once, and running one past the map adds the north
  // and east borders. A 3 x 2 map gives 9 south edges (y 0 to 2) and 8 west edges (x 0 to 3).
  for (int x = 0; x <= width; ++x) {
    for (int y = 0; y <= height; ++y) {
      if (x < width) compare(x, y, Side::South, walls.south(x, y), {x, y - 1});
      if (y < height) compare(x, y, Side::West, walls.west(x, y), {x - 1, y});
    }
  }
  if (differing == 0) return {true, ""};
  return {false, std::to_string(differing) + " wall edges differ, first the " + first};
}

}  // namespace sim
