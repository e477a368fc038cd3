// maze-goal [--describe] FILE: the goal scripts/batch drives to in a maze file of any format.
// It is the goal cell the maze names (its G marks, or a classic maze's centre) that the
// route from the start cell (0, 0) reaches first, as maze-sim takes it, or, in a maze that
// names none it can reach, the reachable cell farthest from the start; of cells equally
// near or far, the one the flood fill found first. Prints "X,Y"; with --describe,
// "WIDTHxHEIGHT X,Y named" or "... farthest". Exits 1 when the file holds no maze, 2 on a
// usage error.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sim/world/flood_fill.h"
#include "sim/world/maze_files.h"
#include "sim/world/maze_goal.h"

int main(int argc, char** argv) {
  const bool describe = argc == 3 && std::strcmp(argv[1], "--describe") == 0;
  if (argc != 2 && !describe) {
    std::fprintf(stderr, "usage: maze-goal [--describe] FILE\n");
    return 2;
  }
  sim::MazeFileFormat format = sim::MazeFileFormat::Text;
  const sim::Expected<sim::Maze> maze = sim::readMazeFile(argv[argc - 1], &format);
  if (!maze) {
    std::fprintf(stderr, "maze-goal: %s\n", maze.message().c_str());
    return 1;
  }
  std::optional<sim::Cell> goal = sim::nearestReachable(
      *maze, {0, 0}, sim::goalOf(*maze, format == sim::MazeFileFormat::Text).cells);
  const bool named = goal.has_value();
  if (!goal) {
    // The fill lists nearer cells before farther ones: the first cell as far as the last one
    // is the first of the farthest.
    const sim::FloodFill fill(*maze, {0, 0});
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
