// Map growth and depth-first exploration over the shared map of maze_parameter.
#include "maze/maze_func_explore.h"

#include <cstdio>

#include "maze/maze_func_goto.h"
#include "maze/maze_func_halt.h"
#include "maze/maze_parameter.h"
#include "robot/robot.h"

namespace {

// Grows the map by one row or column toward d. Insertions in front shift the robot's cell and
// the start cell with the cells, so they keep naming the same physical cells.
void grow(int d) {
  const int size_y = map_size_y();
  switch (d) {
    case 0:
      for (auto& column : mark) column.push_back(0);
      for (auto& column : wall) column.push_back({0, 0});
      break;
    case 1:
      mark.insert(mark.begin(), std::vector<int>(size_y, 0));
      wall.insert(wall.begin(), std::vector<std::array<int, 2>>(wall[0].size(), {0, 0}));
      ++rob_x;
      ++rob_x0;
      break;
    case 2:
      for (auto& column : mark) column.insert(column.begin(), 0);
      for (auto& column : wall) column.insert(column.begin(), {0, 0});
      ++rob_y;
      ++rob_y0;
      break;
    default:
      mark.emplace_back(size_y, 0);
      wall.emplace_back(size_y + 1, std::array<int, 2>{0, 0});
      break;
  }
}

// The flag of the edge on side d of cell (x, y).
int& edge(int x, int y, int d) {
  switch (d) {
    case 0:
      return wall[x][y + 1][0];
    case 1:
      return wall[x][y][1];
    case 2:
      return wall[x][y][0];
    default:
      return wall[x + 1][y][1];
  }
}

}  // namespace

void maze_entry(int x, int y, int dir, int open) {
  const int d = reduce_dir(dir);
  const bool on_edge = (d == 0 && y == map_size_y() - 1) || (d == 1 && x == 0) ||
                       (d == 2 && y == 0) || (d == 3 && x == map_size_x() - 1);
  // Empty grids have no edge to write either, grown or not.
  if (mark.empty() || wall.empty()) {
    std::printf("error: mark or wall empty\n");
    std::fflush(stdout);
    return;
  }
  if (open != 0 && on_edge) {
    const bool across = d == 1 || d == 3;
    const int grown_x = map_size_x() + (across ? 1 : 0);
    const int grown_y = map_size_y() + (across ? 0 : 1);
    if (grown_x > max_map_side || grown_y > max_map_side) {
      halt_run(EXIT_map_overgrown,
               "map grew to %d x %d cells, more than any maze (%d a side): the drives do not "
               "cover the cells the odometry counts",
               grown_x, grown_y, max_map_side);
    }
    grow(d);
    if (d == 1) ++x;
    if (d == 2) ++y;
  }
  edge(x, y, d) = open == 0 ? 1 : 0;
}

bool check_mark() {
  const int x = rob_x, y = rob_y;
  const int size_x = map_size_x(), size_y = map_size_y();
  const bool n_mark = y >= size_y - 1 || wall[x][y + 1][0] != 0 || mark[x][y + 1] != 0;
  const bool w_mark = x <= 0 || wall[x][y][1] != 0 || mark[x - 1][y] != 0;
  const bool s_mark = y <= 0 || wall[x][y][0] != 0 || mark[x][y - 1] != 0;
  const bool e_mark = x >= size_x - 1 || wall[x + 1][y][1] != 0 || mark[x + 1][y] != 0;
  return n_mark && w_mark && s_mark && e_mark;
}

bool unmarked(int x, int y, int dir) {
  switch (reduce_dir(dir)) {
    case 0:
      return y < map_size_y() - 1 && mark[x][y + 1] == 0;
    case 1:
      return x > 0 && mark[x - 1][y] == 0;
    case 2:
      return y > 0 && mark[x][y - 1] == 0;
    case 3:
      return x < map_size_x() - 1 && mark[x + 1][y] == 0;
    default:
      return false;
  }
}

void explore() {
  mark[rob_x][rob_y] = 1;

  const int F_open = PSDGetRaw(1) > DIST_cell;
  const int L_open = PSDGetRaw(2) > DIST_cell;
  const int R_open = PSDGetRaw(3) > DIST_cell;

  // Each record may grow the map west or south and shift rob_x or rob_y, so read them anew.
  maze_entry(rob_x, rob_y, rob_dir, F_open);
  maze_entry(rob_x, rob_y, rob_dir + 1, L_open);
  maze_entry(rob_x, rob_y, rob_dir - 1, R_open);

  const bool check = check_mark();
  if (!check) {
    const int old_dir = rob_dir;
    // The visited test comes just before each branch: an earlier branch may have reached
    // this neighbour another way.
    if (F_open && unmarked(rob_x, rob_y, old_dir)) {
      go_to(old_dir);
      explore();
      go_to(old_dir + 2);
    }
    if (L_open && unmarked(rob_x, rob_y, old_dir + 1)) {
      go_to(old_dir + 1);
      explore();
      go_to(old_dir - 1);
    }
    if (R_open && unmarked(rob_x, rob_y, old_dir - 1)) {
      go_to(old_dir - 1);
      explore();
      go_to(old_dir + 1);
    }
  }
  VWWait();
}
