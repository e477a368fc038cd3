/*
 * Builds a random maze: walls go up on the interior edges, a depth-first walk from cell (0, 0)
 * opens one way into each cell, and a few of the walls left are then removed to make loops. The
 * choices all come from one random stream in a fixed order, so adding, dropping or reordering a
 * draw changes the maze that a seed gives.
 */
#include "sim/world/maze_generator.h"

#include <algorithm>
#include <string>
#include <vector>

#include "sim/core/random_stream.h"

namespace sim {

Expected<Maze> generateMaze(int width, int height, uint64_t seed) {
  if (width < 1 || height < 1 || width > kMaxGeneratedSide || height > kMaxGeneratedSide) {
    return Error{"a generated maze of " + std::to_string(width) + " x " + std::to_string(height) +
                 " cells; 1 to " + std::to_string(kMaxGeneratedSide) + " each way"};
  }
  RandomStream random(seed, Stream::MazeCarve);
  Maze maze(width, height);
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      if (x + 1 < width) maze.setWall({x, y}, Side::East, true);
      if (y + 1 < height) maze.setWall({x, y}, Side::North, true);
    }
  }

  // Depth-first carving with an explicit stack: 64 x 64 cells would be deep recursion.
  std::vector<uint8_t> visited(static_cast<size_t>(width) * height, 0);
  auto seen = [&](Cell c) -> uint8_t& { return visited[static_cast<size_t>(c.y) * width + c.x]; };
  std::vector<Cell> stack{{0, 0}};
  seen({0, 0}) = 1;
  while (!stack.empty()) {
    Cell cell = stack.back();
    Side options[4];
    uint32_t count = 0;
    for (Side side : kSides) {
      Cell next = neighbour(cell, side);
      if (maze.contains(next) && !seen(next)) options[count++] = side;
    }
    // A dead end: the walk steps back to the cell it came from. A cell stays on the stack until it
    // has no unvisited neighbour, so the loop ends with the whole maze reached.
    if (count == 0) {
      stack.pop_back();
      continue;
    }
    Side side = options[random.below(count)];
    Cell next = neighbour(cell, side);
    maze.setWall(cell, side, false);
    seen(next) = 1;
    stack.push_back(next);
  }

  // Each interior wall knocked out of a perfect maze closes one loop.
  std::vector<std::pair<Cell, Side>> walls;
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      if (x + 1 < width && maze.wall({x, y}, Side::East)) walls.push_back({{x, y}, Side::East});
      if (y + 1 < height && maze.wall({x, y}, Side::North)) walls.push_back({{x, y}, Side::North});
    }
  }
  // One loop per 16 cells, at least one, but no more than there are walls: 16 x 16 gives 16, 3 x 3
  // gives 9 / 16 = 0 and so 1, and a maze one cell wide has no walls left and gives 0.
  size_t loops = std::min(walls.size(), static_cast<size_t>(std::max(1, width * height / 16)));
  for (size_t i = 0; i < loops; ++i) {
    // A partial shuffle: slots before i hold walls already removed, so drawing from i onward takes
    // no wall twice.
    size_t pick = i + random.below(static_cast<uint32_t>(walls.size() - i));
    std::swap(walls[i], walls[pick]);
    maze.setWall(walls[i].first, walls[i].second, false);
  }
  return maze;
}

}  // namespace sim
