// A kinematic stand-in for the robot layer and the clock, for the maze solver's tests.
//
// The robot sits in a cell of a Maze and faces one of its four directions. The distance
// sensors read large toward an open side and small toward a wall. Motors spinning in opposite
// directions advance the encoders at every read and turn the robot a quarter turn when the
// right wheel's count since the spin began reaches 250, and again at 580. Both motors forward
// advance the odometry at every pose read; when both stop after at least half a cell, the
// robot is in the next cell. Every call moves a virtual clock, so time bounds can be tested
// without real time.
//
// For the corrected drive the double also counts while driving forward (each read of
// encoder 1 moves both wheels one drive step), its wheel scale makes 250 counts of each
// wheel a quarter turn, and a MOTION line may be given; with `grid_spin` a spin turns the
// robot by its counts rounded to whole quarters.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "double_maze.h"

namespace maze_double {

struct Options {
  int turn_step = 10;        // encoder counts per read while spinning
  int left_turn_step = 0;    // the left wheel's counts per read while spinning (0: turn_step)
  int drive_step = 20;       // odometry mm per pose read while driving forward
  int cell_mm = 330;         // travel that makes one cell
  bool stall_turn = false;   // the right wheel never counts
  int stalled_reading = 0;   // what a stalled encoder reads (-1: a failed read)
  bool stall_drive = false;  // the odometry never advances
  int open_reading = 1000;   // toward an open side
  int front_wall = 80;       // toward walls: front, left (its 16 mm offset), right
  int left_wall = 103;
  int right_wall = 87;
  int64_t call_us = 1000;  // virtual time every robot-layer call costs
  int64_t reset_us = 0;    // more for an encoder reset (a board that answers slowly)
  bool grid_spin = false;
  // What OSVersionIO says: 7, counts that are signed wheel positions (as the double's are);
  // 8, counts that the counter board restarts at every reversal.
  int io_version = 7;
  bool has_motion = false;  // the description file has a MOTION line...
  std::string motion;       // ...with these name=value fields
};

// mm per count: 250 counts of each wheel, in opposite directions, turn the 90 mm wheel base
// a quarter turn.
inline constexpr double kTickMm = 90.0 * 3.14159265358979323846 / 2.0 / 500.0;

class World {
 public:
  // A fresh world: robot in (x, y) of maze facing heading, motors off, clock at zero.
  void reset(const Maze& maze, int x, int y, int heading, const Options& options = {});

  // Readings handed out before the maze answers, one per PSDGetRaw(n) call, per sensor.
  void script_sensor(int n, std::vector<int> readings);
  // Starts the pose at a given point (the start of a drive need not be the origin).
  void set_pose(int x, int y) { pose_x_ = x, pose_y_ = y; }
  // Poses handed out before the motion model answers, one per VWGetPosition call; the pose
  // then goes on from the last of them.
  void script_poses(std::vector<std::array<int, 2>> poses);
  // Sets the counts both encoders read.
  void set_counts(int left, int right) { encoder_ = {left, right}; }

  // ---- What happened --------------------------------------------------------------------
  // Turns as "turn -1", "turn 1", "turn 2" and cell moves as "move D" (D the maze direction
  // of the world) in the order they finished.
  const std::vector<std::string>& events() const { return events_; }
  // Every robot-layer call, as "MOTORDriveRaw(1,20)", "OSWait(800)" and so on.
  const std::vector<std::string>& calls() const { return calls_; }
  int cell_x() const { return cell_x_; }
  int cell_y() const { return cell_y_; }
  int heading() const { return heading_; }
  int left() const { return left_; }
  int right() const { return right_; }
  int collisions() const { return collisions_; }
  std::vector<std::vector<bool>> visited() const { return visited_; }
  int64_t now_us() const { return now_us_; }
  const Options& options() const { return options_; }

  // Prints the motors, the cell and the heading on standard error when the process ends.
  void report_at_exit();

  // ---- The robot layer and clock, routed here ---------------------------------------------
  int psd(int n);
  int drive(int motor, int value);
  int encoder_reset(int n);
  int encoder_read(int n);
  void pose(int& x, int& y, int& phi);
  void log(std::string call);
  void advance(int64_t us) { now_us_ += us; }
  // A stop signal noted, as the robot layer's handler notes one: the next SAFECheck stops
  // both motors and ends the process with 128 + sig.
  void note_stop_signal(int sig) { stop_signal_ = sig; }
  // Something the robot layer was asked for besides moving, among the events.
  void note_event(std::string event) { events_.push_back(std::move(event)); }
  int stop_signal() const { return stop_signal_; }

 private:
  void motors_changed();
  bool spinning() const { return left_ != 0 && right_ != 0 && (left_ > 0) != (right_ > 0); }

  Maze maze_;
  Options options_;
  int cell_x_ = 0, cell_y_ = 0, heading_ = 0;
  int left_ = 0, right_ = 0;
  std::array<int, 2> encoder_{0, 0};
  int pose_x_ = 0, pose_y_ = 0;
  int travel_ = 0;
  bool in_spin_ = false;
  int spin_counts_ = 0, spin_quarters_ = 0, spin_sense_ = 0;
  int collisions_ = 0;
  int64_t now_us_ = 0;
  int stop_signal_ = 0;
  std::array<std::deque<int>, 3> scripted_;
  std::deque<std::array<int, 2>> scripted_poses_;
  std::vector<std::string> events_, calls_;
  std::vector<std::vector<bool>> visited_;
};

// The one world the robot-layer functions answer from. When the environment variable
// MAZE_DOUBLE_MAZE names a maze file, the first call loads it (start from MAZE_DOUBLE_START,
// "x y heading", default "0 0 0"; MAZE_DOUBLE_STALL "turn", "turn-failed", "drive" or
// "short", drives of a third of a cell) and reports at exit.
World& world();

}  // namespace maze_double
