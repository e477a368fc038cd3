// Flattening the shared map of maze_parameter.
#include "maze/maze_func_array.h"

#include "maze/maze_parameter.h"

void array_copy_mark(int size_x, int size_y, int* copy_mark) {
  for (int x = 0; x < size_x; ++x)
    for (int y = 0; y < size_y; ++y) copy_mark[x * size_y + y] = mark[x][y];
}

void array_copy_wall(int size_x, int size_y, int* copy_wall) {
  // The bounds are inclusive, so the caller's buffer needs (size_x + 1) * (size_y + 1) * 2 ints.
  // With size_y 16, wall[1][2][1] lands at (17 + 2) * 2 + 1 = 39.
  for (int x = 0; x <= size_x; ++x)
    for (int y = 0; y <= size_y; ++y)
      for (int k = 0; k <= 1; ++k) copy_wall[(x * (size_y + 1) + y) * 2 + k] = wall[x][y][k];
}

void array_negative_one(int size, int* arr) {
  for (int i = 0; i < size; ++i) arr[i] = -1;
}
