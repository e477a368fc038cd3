// Flood fill over the flattened map, sized from the shared mark grid.
#include "maze/maze_func_flood.h"

#include "maze/maze_parameter.h"

void flood(int* map, const int* copy_wall) {
  const int size_x = map_size_x(), size_y = map_size_y();
  const int Y = size_y;
  map[rob_x0 * size_y + rob_y0] = 0;
  const int target = (target_x - 1) * size_y + (target_y - 1);

  // Updates land at once, so a cell labelled ahead of the sweep is expanded in the same pass.
  int num = 0;
  do {
    ++num;
    for (int i = 0; i < size_x; ++i) {
      for (int j = 0; j < size_y; ++j) {
        const int v = map[i * size_y + j];
        if (v == -1) continue;
        auto label = [&](int ni, int nj, int flag) {
          int& n = map[ni * size_y + nj];
          if (flag == 0 && n == -1) n = v + 1;
        };
        if (i > 0) label(i - 1, j, copy_wall[(i * (Y + 1) + j) * 2 + 1]);
        if (i < size_x - 1) label(i + 1, j, copy_wall[((i + 1) * (Y + 1) + j) * 2 + 1]);
        if (j > 0) label(i, j - 1, copy_wall[(i * (Y + 1) + j) * 2]);
        if (j < size_y - 1) label(i, j + 1, copy_wall[(i * (Y + 1) + j + 1) * 2]);
      }
    }
  } while (map[target] == -1 && num < size_x * size_y);
}
