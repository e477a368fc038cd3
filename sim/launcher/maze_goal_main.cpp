// maze-goal FILE: the goal scripts/batch drives to in a maze file of either format. It is the
// file's G mark nearest the start cell (0, 0), or, in a file without one, the reachable cell
// farthest from it; of cells equally near or far, the one the flood fill found first. Prints
// "X,Y"; exits 1 when the file holds no maze, 2 on a usage error.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "sim/world/flood_fill.h"
#include "sim/world/maze_files.h"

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
  // The fill lists nearer cells before farther ones: the first marked cell is the nearest
  // mark, and the first cell as far as the last one is the first of the farthest.
  const sim::FloodFill fill(*maze, {0, 0});
  const std::vector<sim::Cell>& cells = fill.cells();
  const auto& marks = maze->goalMarks();
  auto goal = std::find_if(cells.begin(), cells.end(), [&](sim::Cell c) {
    return std::find(marks.begin(), marks.end(), c) != marks.end();
  });
  if (goal == cells.end()) {
    const int farthest = fill.distance(cells.back());
    goal = std::find_if(cells.begin(), cells.end(),
                        [&](sim::Cell c) { return fill.distance(c) == farthest; });
  }
  std::printf("%d,%d\n", goal->x, goal->y);
  return 0;
}
