// Puts the maze solver's shared state back to its start values, and builds maps for tests.
// The expected walls of a map come from drawings (wall_drawing.h).
#pragma once

#include <string>
#include <vector>

#include "maze/maze_func_drive.h"
#include "maze/maze_func_motion.h"
#include "maze/maze_func_spin.h"
#include "maze/maze_func_track.h"
#include "maze/maze_parameter.h"

namespace maze_test {

inline void reset_maze_state() {
  mark.assign(1, std::vector<int>(1, 0));
  wall.assign(2, std::vector<std::array<int, 2>>(2, {0, 0}));
  rob_x = rob_y = rob_dir = rob_x0 = rob_y0 = 0;
  Kpid_speed = err = err_old = err_sum = err_diff = 0;
  target_x = target_y = 0;
  // The corrected drive's settings are read anew; what it learned and its pose start over.
  motion_unload();
  track_forget();
  drive_forget();
  spin_forget();
}

// An all-unvisited size_x x size_y map with no walls recorded.
inline void open_map(int size_x, int size_y) {
  mark.assign(size_x, std::vector<int>(size_y, 0));
  wall.assign(size_x + 1, std::vector<std::array<int, 2>>(size_y + 1, {0, 0}));
}

}  // namespace maze_test
