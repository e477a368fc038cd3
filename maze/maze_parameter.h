// Shared constants and state of the maze solver: the map, the robot's cell and heading,
// the wall-following PID terms and the typed target. One instance for the whole program,
// used from the main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// ---- Constants --------------------------------------------------------------------------
inline constexpr int DIST_cell = 240;    // a side reading above this is open
inline constexpr int DIST_move = 330;    // odometry millimetres that end a straight drive
inline constexpr int DIST_wall_F = 95;   // front reading (less 2) that ends a straight drive
inline constexpr int DIST_wall_RL = 87;  // side distance held along a single wall
inline constexpr float Kp = 0.22f;       // wall-following gains, not the drive controller's
inline constexpr float Ki = 0.004f;
inline constexpr float Kd = 1.0f;
inline constexpr float Kpid_base = 1.0f;
inline constexpr int speed_l = 16;  // base command of motor 1, the left wheel
inline constexpr int speed_r = 15;  // base command of motor 2, the right wheel
inline constexpr int speed_xianfu = 2;
inline constexpr int eI_max = 200;

// A turn at the turn duties takes one to three seconds; a stalled wheel must not spin on.
inline constexpr int64_t TURN_limit_us = 10'000'000;
// A cell at the straight-drive duties takes a few seconds; ten times a slow cell.
inline constexpr int64_t DRIVE_limit_us = 120'000'000;

// Exit statuses of the control program besides 0 (documented in the README).
inline constexpr int EXIT_no_target = 1;      // end of input before a valid target
inline constexpr int EXIT_turn_stalled = 2;   // a turn never reached its count
inline constexpr int EXIT_drive_stalled = 3;  // a straight drive never ended
inline constexpr int EXIT_front_blind = 4;  // the front sensor gave no reading in drive after drive
inline constexpr int EXIT_map_overgrown = 5;  // the map grew past any maze's size

// No maze has more cells a side. A map that grows past it holds cells the robot was never in
// (drives that end short of the cell the odometry counts), and would grow without end.
inline constexpr int max_map_side = 64;

// ---- Map --------------------------------------------------------------------------------
// mark[x][y]: 1 once the robot has been in cell (x, y). All columns have the same length.
extern std::vector<std::vector<int>> mark;
// wall[x][y][0]: south edge of (x, y); wall[x][y][1]: west edge. One column and one row
// more than mark, for the east edges of the last column and the north edges of the top row.
extern std::vector<std::vector<std::array<int, 2>>> wall;

// ---- Robot and route state --------------------------------------------------------------
extern int rob_x, rob_y;    // the cell the robot is in
extern int rob_dir;         // its heading: 0 north, 1 west, 2 south, 3 east
extern int rob_x0, rob_y0;  // the start cell
extern int Kpid_speed;      // motor correction of the last PID step
extern int err, err_old, err_sum, err_diff;
extern int target_x, target_y;  // the typed target, 1-based

// Reduces any direction from -4 upward to 0..3.
inline int reduce_dir(int dir) {
  return ((dir % 4) + 4) % 4;
}

// The map's shape: the number of columns of mark and the length of its column 0.
inline int map_size_x() {
  return static_cast<int>(mark.size());
}
inline int map_size_y() {
  return mark.empty() ? 0 : static_cast<int>(mark[0].size());
}
