// The control program: explore the maze twice from the start cell, print the map, read the
// target, plan the route and drive it.
#include <cstdio>
#include <vector>

#include "maze/maze_func_array.h"
#include "maze/maze_func_explore.h"
#include "maze/maze_func_flood.h"
#include "maze/maze_func_halt.h"
#include "maze/maze_func_input.h"
#include "maze/maze_func_output.h"
#include "maze/maze_func_path.h"
#include "maze/maze_func_turn.h"
#include "maze/maze_parameter.h"
#include "robot/robot.h"

int main() {
  explore();

  // A call never senses the side behind the robot, so explore again facing south.
  const int turn = 2 - rob_dir;
  if (turn != 0) BOTturn(turn);
  VWWait();
  rob_dir = 2;

  explore();

  const int mazesize_x = map_size_x();
  const int mazesize_y = map_size_y();
  std::vector<int> copy_mark(mazesize_x * mazesize_y, 0);
  std::vector<int> copy_wall((mazesize_x + 1) * (mazesize_y + 1) * 2, 0);
  array_copy_mark(mazesize_x, mazesize_y, copy_mark.data());
  array_copy_wall(mazesize_x, mazesize_y, copy_wall.data());

  std::printf("访问数组打印：");
  line_end();
  output_arr2D(mazesize_x, mazesize_y, copy_mark.data());
  std::printf("地图打印：");
  line_end();
  output_arrwall(mazesize_x, mazesize_y, copy_wall.data());

  ask_target();
  if (!read_target(stdin, mazesize_x, mazesize_y))
    halt_run(EXIT_no_target, "end of input before a target inside the %d x %d map", mazesize_x,
             mazesize_y);
  line_end();

  std::vector<int> map(mazesize_x * mazesize_y, 0);
  array_negative_one(mazesize_x * mazesize_y, map.data());
  flood(map.data(), copy_wall.data());

  std::printf("路径打印：");
  line_end();
  output_arr2D(mazesize_x, mazesize_y, map.data());

  const int len = map[(target_x - 1) * mazesize_y + (target_y - 1)];
  // An unreached target has len -1: an empty move list.
  std::vector<int> path(len > 0 ? len : 0, 0);
  build_path(target_x - 1, target_y - 1, len, path.data(), map.data(), copy_wall.data());

  std::printf("移动指令打印：");
  line_end();
  output_arrpath(len, path.data());

  drive_path(len, path.data());
  return 0;
}
