// The maze solver's shared state, owned by the main thread for the whole run.
#include "maze/maze_parameter.h"

std::vector<std::vector<int>> mark(1, std::vector<int>(1, 0));
std::vector<std::vector<std::array<int, 2>>> wall(2, std::vector<std::array<int, 2>>(2, {0, 0}));

int rob_x = 0, rob_y = 0;
int rob_dir = 0;
int rob_x0 = 0, rob_y0 = 0;
int Kpid_speed = 0;
int err = 0, err_old = 0, err_sum = 0, err_diff = 0;
int target_x = 0, target_y = 0;
