// maze-goal [--describe] [--start X,Y] FILE: the goal scripts/batch drives to in a maze file
// of any format. It is the goal cell the maze names (its G marks, or a classic maze's centre)
// that the route from the start cell (0, 0, or the one given) reaches first, as maze-sim takes
// it, or, in a maze that names none it can reach, the reachable cell farthest from the start;
// of cells equally near or far, the one the flood fill found first. Prints "X,Y"; with
// --describe, "WIDTHxHEIGHT X,Y named" or "... farthest". Exits 1 when the file holds no
// maze, 2 on a usage error (a start off the maze among them).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "sim/world/flood_fill.h"
#include "sim/world/maze_files.h"
#include "sim/world/maze_goal.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: maze-goal [--describe] [--start X,Y] FILE\n");
  return 2;
}

// "X,Y" with two whole numbers of a few digits, nothing else.
std::optional<sim::Cell> cellOf(const std::string& text) {
  int x = 0, y = 0, used = 0;
  if (text.size() > 16 || std::sscanf(text.c_str(), "%d,%d%n", &x, &y, &used) != 2 ||
      used != static_cast<int>(text.size())) {
    return std::nullopt;
  }
  return sim::Cell{x, y};
}

}  // namespace

int main(int argc, char** argv) {
  bool describe = false;
  sim::Cell start{0, 0};
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--describe") == 0) {
      describe = true;
    } else if (std::strcmp(argv[i], "--start") == 0 && i + 1 < argc) {
      const std::optional<sim::Cell> cell = cellOf(argv[++i]);
      if (!cell) return usage();
      start = *cell;
    } else if (file == nullptr && argv[i][0] != '-') {
      file = argv[i];
    } else {
      return usage();
    }
  }
  if (file == nullptr) return usage();
  sim::MazeFileFormat format = sim::MazeFileFormat::Text;
  const sim::Expected<sim::Maze> maze = sim::readMazeFile(file, &format);
  if (!maze) {
    std::fprintf(stderr, "maze-goal: %s\n", maze.message().c_str());
    return 1;
  }
  if (start.x < 0 || start.y < 0 || start.x >= maze->width() || start.y >= maze->height()) {
    std::fprintf(stderr, "maze-goal: start %d,%d is off the %d x %d maze\n", start.x, start.y,
                 maze->width(), maze->height());
    return 2;
  }
  std::optional<sim::Cell> goal = sim::nearestReachable(
      *maze, start, sim::goalOf(*maze, format == sim::MazeFileFormat::Text).cells);
  const bool named = goal.has_value();
  if (!goal) {
    // The fill lists nearer cells before farther ones: the first cell as far as the last one
    // is the first of the farthest.
    const sim::FloodFill fill(*maze, start);
    const std::vector<sim::Cell>& cells = fill.cells();
    const int farthest = fill.distance(cells.back());
    goal = *std::find_if(cells.begin(), cells.end(),
                         [&](sim::Cell c) { return fill.distance(c) == farthest; });
  }
  if (describe) {
    std::printf("%dx%d %d,%d %s\n", maze->width(), maze->height(), goal->x, goal->y,
                named ? "named" : "farthest");
  } else {
    std::printf("%d,%d\n", goal->x, goal->y);
  }
  return 0;
}
