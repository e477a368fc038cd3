// Route building over the distance map, and driving it with cell moves.
#include "maze/maze_func_path.h"

#include "maze/maze_func_goto.h"
#include "maze/maze_parameter.h"
#include "platform/lcd.h"

void build_path(int i, int j, int len, int* path, const int* map, const int* copy_wall) {
  const int size_x = map_size_x(), size_y = map_size_y();
  const int Y = size_y;
  for (int k = len - 1; k >= 0; --k) {
    auto qualifies = [&](int ni, int nj, int flag) {
      return flag == 0 && map[ni * size_y + nj] == k;
    };
    // West before east before south before north; the move written leads from the
    // neighbour into the current cell.
    if (i > 0 && qualifies(i - 1, j, copy_wall[(i * (Y + 1) + j) * 2 + 1])) {
      path[k] = 3;
      --i;
    } else if (i < size_x - 1 && qualifies(i + 1, j, copy_wall[((i + 1) * (Y + 1) + j) * 2 + 1])) {
      path[k] = 1;
      ++i;
    } else if (j > 0 && qualifies(i, j - 1, copy_wall[(i * (Y + 1) + j) * 2])) {
      path[k] = 0;
      --j;
    } else if (j < size_y - 1 && qualifies(i, j + 1, copy_wall[(i * (Y + 1) + j + 1) * 2])) {
      path[k] = 2;
      ++j;
    } else {
      LCDPrintf("ERROR");
    }
  }
}

void drive_path(int len, const int* path) {
  for (int k = 0; k < len; ++k) go_to(path[k]);
}
