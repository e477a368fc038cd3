// Flood fill plus route building on open and maze-like maps, from the south-west cell to
// the north-east one.
#include <benchmark/benchmark.h>

#include <random>
#include <utility>
#include <vector>

#include "maze/maze_func_array.h"
#include "maze/maze_func_flood.h"
#include "maze/maze_func_path.h"
#include "maze/maze_parameter.h"

namespace {

// Sets the shared map to size x size cells, every edge open, or (maze_like) every edge
// walled but those of a random spanning tree: one winding way between any two cells.
std::vector<int> make_map(int size, bool maze_like) {
  mark.assign(size, std::vector<int>(size, 1));
  // Index 0 is a cell's south edge and 1 its west edge, so the extra row and column hold the north
  // and east borders.
  wall.assign(size + 1, std::vector<std::array<int, 2>>(size + 1, {0, 0}));
  if (maze_like) {
    for (int x = 0; x <= size; ++x)
      for (int y = 0; y <= size; ++y) wall[x][y] = {x < size ? 1 : 0, y < size ? 1 : 0};
    // The fixed seed gives the same maze on each run for a given size.
    std::mt19937 random(12345);
    std::vector<std::vector<bool>> seen(size, std::vector<bool>(size, false));
    std::vector<std::pair<int, int>> stack{{0, 0}};
    seen[0][0] = true;
    while (!stack.empty()) {
      // Copies the cell, since emplace_back below may move the stack's storage.
      const auto [x, y] = stack.back();
      std::vector<int> ways;
      if (y + 1 < size && !seen[x][y + 1]) ways.push_back(0);
      if (x > 0 && !seen[x - 1][y]) ways.push_back(1);
      if (y > 0 && !seen[x][y - 1]) ways.push_back(2);
      if (x + 1 < size && !seen[x + 1][y]) ways.push_back(3);
      if (ways.empty()) {
        stack.pop_back();
        continue;
      }
      // Opens the edge to an unvisited neighbour: from (2, 3) with d = 3 it clears wall[3][3][1],
      // the west edge of (3, 3). No cell is entered twice, so no loops form.
      const int d = ways[random() % ways.size()];
      const int nx = d == 1 ? x - 1 : d == 3 ? x + 1 : x;
      const int ny = d == 0 ? y + 1 : d == 2 ? y - 1 : y;
      if (d == 0) wall[x][y + 1][0] = 0;
      if (d == 1) wall[x][y][1] = 0;
      if (d == 2) wall[x][y][0] = 0;
      if (d == 3) wall[x + 1][y][1] = 0;
      seen[nx][ny] = true;
      stack.emplace_back(nx, ny);
    }
  }
  std::vector<int> copy_wall((size + 1) * (size + 1) * 2, 0);
  array_copy_wall(size, size, copy_wall.data());
  rob_x0 = rob_y0 = 0;
  // The target counts from 1, as flood subtracts one, while the start cell counts from 0.
  target_x = target_y = size;
  return copy_wall;
}

void route(benchmark::State& state, bool maze_like) {
  const int size = static_cast<int>(state.range(0));
  const std::vector<int> copy_wall = make_map(size, maze_like);
  std::vector<int> map(size * size);
  int len = 0;
  for (auto _ : state) {
    // Needed in every iteration: flood labels only cells still at -1, so old labels would end it
    // after one pass.
    array_negative_one(size * size, map.data());
    flood(map.data(), copy_wall.data());
    // The north-east cell's label is the number of moves, 30 on the open 16 x 16 map; -1 would
    // mean unreached, and the path is then empty.
    len = map[(size - 1) * size + (size - 1)];
    std::vector<int> path(len > 0 ? len : 0, 0);
    build_path(size - 1, size - 1, len, path.data(), map.data(), copy_wall.data());
    benchmark::DoNotOptimize(path.data());
  }
  state.counters["moves"] = len;
}

void BM_RouteOpen(benchmark::State& state) {
  route(state, false);
}
void BM_RouteMazeLike(benchmark::State& state) {
  route(state, true);
}

BENCHMARK(BM_RouteOpen)->Arg(16)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RouteMazeLike)->Arg(16)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
