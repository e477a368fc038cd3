// Console printing for the run sequence.
#include "maze/maze_func_output.h"

#include <cstdio>

// Prints column-major grids as a map with north on top, by walking y downwards in the outer loop
// and x upwards in the inner.
void line_end() {
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void output_arr2D(int size_x, int size_y, const int* arr) {
  for (int y = size_y - 1; y >= 0; --y) {
    for (int x = 0; x < size_x; ++x) std::printf("%d\t", arr[x * size_y + y]);
    line_end();
  }
  line_end();
}

void output_arrwall(int size_x, int size_y, const int* arr) {
  for (int y = size_y; y >= 0; --y) {
    for (int x = 0; x <= size_x; ++x) {
      // Each column holds size_y + 1 pairs: with size_y 4, x 1, y 2 gives (5 + 2) * 2 = 14.
      const int at = (x * (size_y + 1) + y) * 2;
      std::fputc(arr[at + 1] == 1 ? '|' : ' ', stdout);
      std::fputc(arr[at] == 1 ? '_' : ' ', stdout);
    }
    line_end();
  }
  line_end();
}

void output_arrpath(int size, const int* arr) {
  for (int k = 0; k < size; ++k) std::printf("%d ", arr[k]);
  line_end();
  line_end();
}
