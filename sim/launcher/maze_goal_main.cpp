// maze-goal FILE: the goal scripts/batch drives to in a maze file of any format. It is the
// goal cell the maze names (its G marks, or a classic maze's centre) nearest the start cell
// (0, 0), as maze-sim takes it, or, in a maze that names none it can reach, the reachable
// cell farthest from the start; of cells equally near or far, the one the flood fill found
// first. Prints "X,Y"; exits 1 when the file holds no maze, 2 on a usage error.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "sim/world/flood_fill.h"
#include "sim/world/maze_files.h"
#include "sim/world/maze_goal.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: maze-goal FILE\n");
    return 2;
  }
  const sim::Expected<sim::Maze> maze = sim::readMazeFile(argv[1]);
  if (!maze) {
    std::fprintf(stderr, "maze-goal: %s\n", maze.message().c_str());
    return 1;
  }
  if (const std::optional<sim::Cell> named =
          sim::nearestReachable(*maze, {0, 0}, sim::goalOf(*maze).cells)) {
    std::printf("%d,%d\n", named->x, named->y);
    return 0;
  }
  // The fill lists nearer cells before farther ones: the first cell as far as the last one
  // is the first of the farthest.
  const sim::FloodFill fill(*maze, {0, 0});
  const std::vector<sim::Cell>& cells = fill.cells();
  const int farthest = fill.distance(cells.back());
  const auto goal = std::find_if(cells.begin(), cells.end(),
                                 [&](sim::Cell c) { return fill.distance(c) == farthest; });
  std::printf("%d,%d\n", goal->x, goal->y);
  return 0;
}
