// The simulated world behind the device models: a maze, the robot's body in it, and the
// robot profile. It integrates the body in fixed steps of simulated time and keeps what
// the simulator reports: the cells the body's centre entered, the collisions, the moves.
//
// The profile says how the robot behaves:
// - the ideal robots (settle = grid): the nominal figures with no noise; whenever both
//   motors are stopped and the body has come to rest, or is driven again before it has, it
//   settles on the nearest cell centre and quarter heading.
// - the realistic ones: the figures spread about the nominal ones by the profile's noise,
//   wheel slip (the sensor models take the reading noise); nothing settles.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/core/physics.h"
#include "sim/core/random_stream.h"
#include "sim/world/maze_geometry.h"
#include "sim/world/robot_body.h"
#include "sim/world/robot_profile.h"

namespace sim {

struct StartPose {
  Cell cell;
  Side facing = Side::North;
};

struct Collision {
  int64_t t_ns = 0;
  Cell cell;  // the cell holding the body's centre
  Pose pose;
};

// A straight run: from the moment both motors were driven the same way after a stop to the
// next stop; `to` includes the coast after the stop.
struct Move {
  int64_t start_ns = 0;
  int64_t stop_ns = 0;
  Pose from;
  Pose to;
  double path_mm = 0.0;
};

double headingOf(Side side);

class RobotWorld : public Physics, public WheelBackDoor {
 public:
  // The start cell lies in the maze. (A robot with all-zero noise that never settles is the
  // nominal robot as it moves, what the calibration measures.)
  RobotWorld(Maze maze, const RobotProfile& robot, StartPose start, uint64_t seed);

  // Physics
  void setMotorDuty(Wheel wheel, int forward_duty, int backward_duty) override;
  // WheelBackDoor: faults on request.
  void setWheelStalled(Wheel wheel, bool stalled) override;
  void setWheelGround(Wheel wheel, double ground) override {
    fault_ground_[wheelIndex(wheel)] = ground;
  }
  void advanceTo(int64_t t_ns) override;
  uint64_t pulseTotal(Wheel wheel) const override { return body_.pulseTotal(wheel); }
  int64_t pulsePosition(Wheel wheel) const override { return body_.pulsePosition(wheel); }
  double rangeMm(RangeSensor sensor) const override;

  int64_t timeNs() const { return now_ns_; }
  const MazeGeometry& geometry() const { return geometry_; }

  Pose pose() const { return body_.pose(); }
  Cell cell() const { return geometry_.cellAt({body_.pose().x_mm, body_.pose().y_mm}); }
  int netDuty(Wheel wheel) const { return body_.netDuty(wheel); }
  bool atRest() const { return body_.atRest(); }

  // Distinct cells in the order the body's centre first entered them, the start first.
  const std::vector<Cell>& cellsEntered() const { return cells_entered_; }
  // One entry per contact begun.
  const std::vector<Collision>& collisions() const { return collisions_; }
  bool inContact() const { return in_contact_; }
  // Finished straight runs, and the one under way if any.
  const std::vector<Move>& moves() const { return moves_; }
  // How often the ideal body settled on the grid.
  int settles() const { return settles_; }

 private:
  void step();
  void noteCell();
  void settleOnGrid();
  void settleBeforeDriving();
  void trackRuns();

  RobotParams params_;
  Settle settle_;
  NoiseParams noise_;
  MazeGeometry geometry_;
  RandomStream slip_random_;
  RobotBody body_;
  std::array<double, 2> wheel_scale_{1.0, 1.0};
  std::array<double, 2> slip_{0.0, 0.0};
  std::array<double, 2> fault_ground_{1.0, 1.0};
  std::array<bool, 2> stalled_{false, false};
  std::array<std::array<int, 2>, 2> asked_duty_{};  // what each motor was last told
  static int wheelIndex(Wheel w) { return w == Wheel::Left ? 0 : 1; }

  int64_t step_ns_;
  int64_t steps_done_ = 0;
  int64_t now_ns_ = 0;

  std::vector<uint8_t> entered_;
  std::vector<Cell> cells_entered_;
  std::vector<Collision> collisions_;
  bool in_contact_ = false;
  bool settled_ = true;
  int settles_ = 0;

  // Runs between stops: `run_open_` from the first drive after both motors stopped;
  // `run_is_move_` once both wheels were driven the same way in it.
  bool run_open_ = false;
  bool run_decided_ = false;
  bool run_is_move_ = false;
  bool coasting_ = false;
  std::vector<Move> moves_;
};

}  // namespace sim
