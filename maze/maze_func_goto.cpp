// Cell moves: turn, straight drive, stop and settle, then the shared cell and heading.
#include "maze/maze_func_goto.h"

#include "maze/maze_func_motion.h"
#include "maze/maze_func_pid.h"
#include "maze/maze_func_track.h"
#include "maze/maze_func_turn.h"
#include "maze/maze_parameter.h"
#include "robot/robot.h"

void go_to(int dir) {
  const int maze_dir = reduce_dir(dir);
  int turn = maze_dir - rob_dir;
  // Opposite headings always turn clockwise.
  if (turn == 3) turn = -1;
  if (turn == -3) turn = 1;
  if (turn == -2) turn = 2;

  if (turn != 0) {
    OSWait(2000);
    BOTturn(turn);
    OSWait(2000);
    VWWait();
  }
  const bool corrected = motion_settings() != nullptr;
  if (corrected) track_set_course(maze_dir);
  PIDStraight();

  MOTORDriveRaw(1, 0);
  MOTORDriveRaw(2, 0);
  if (corrected) {
    track_reset_encoders();
  } else {
    ENCODERReset(1);
    ENCODERReset(2);
  }
  OSWait(800);
  if (corrected) track_enter_cell(maze_dir);

  // The cell counts as entered however the drive ended.
  rob_dir = maze_dir;
  xneighbor(rob_x, rob_dir);
  yneighbor(rob_y, rob_dir);
}

void xneighbor(int x, int dir) {
  const int d = reduce_dir(dir);
  if (d == 1) rob_x = x - 1;
  if (d == 3) rob_x = x + 1;
}

void yneighbor(int y, int dir) {
  const int d = reduce_dir(dir);
  if (d == 0) rob_y = y + 1;
  if (d == 2) rob_y = y - 1;
}
