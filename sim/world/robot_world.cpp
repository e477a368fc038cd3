/*
 * Moves the robot through the maze in fixed time steps and records cells, collisions and straight
 * runs on the way. Motor commands take effect at the time last reached by advanceTo, so the caller
 * advances first and then sets duties. Each duty change goes through trackRuns, which opens or
 * closes a run; step then extends the latest move while it is driven or coasting. On robots that
 * settle, `settled_` allows one settling per stop, and driving clears it.
 */
#include "sim/world/robot_world.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "sim/world/broken_invariant.h"

namespace sim {

namespace {

// A contact lasts until the body is this far clear of every wall again, so pressing on
// against a wall is one collision, not one per step.
constexpr double kContactClearanceMm = 1.0;

// The draws come in a fixed order (gain, dead band, lag), so reordering them gives a seed a
// different robot.
MotorParams spread(const MotorParams& nominal, const NoiseParams& noise, RandomStream random) {
  MotorParams m = nominal;
  m.gain_mm_s_per_pct *= 1.0 + random.normal(noise.motor_gain_sd);
  m.dead_band_pct = std::max(0.0, m.dead_band_pct + random.normal(noise.dead_band_sd_pct));
  m.lag_s = std::max(0.02, m.lag_s * (1.0 + random.normal(noise.lag_sd)));
  return m;
}

Pose startPose(const MazeGeometry& geometry, StartPose start) {
  if (!geometry.maze().contains(start.cell)) {
    brokenInvariant("start cell " + std::to_string(start.cell.x) + "," +
                    std::to_string(start.cell.y) + " is outside the maze");
  }
  const Vec2 centre = geometry.cellCentre(start.cell);
  return {centre.x, centre.y, headingOf(start.facing)};
}

}  // namespace

double headingOf(Side side) {
  switch (side) {
    case Side::North:
      return std::numbers::pi / 2;
    case Side::East:
      return 0.0;
    case Side::South:
      return -std::numbers::pi / 2;
    case Side::West:
      return std::numbers::pi;
  }
  return 0.0;
}

// Members initialise in declaration order: the geometry and the body read `params_` and `noise_`,
// and the start pose reads the geometry. The step is at least 1 ns because advanceTo divides by
// it.
RobotWorld::RobotWorld(Maze maze, const RobotProfile& robot, StartPose start, uint64_t seed)
    : params_(robot.params),
      settle_(robot.settle),
      noise_(robot.noise),
      geometry_(std::move(maze), params_.cell_pitch_mm, params_.wall_thickness_mm),
      slip_random_(seed, Stream::Slip),
      body_(params_, spread(params_.left_motor, noise_, RandomStream(seed, Stream::LeftMotor)),
            spread(params_.right_motor, noise_, RandomStream(seed, Stream::RightMotor)),
            startPose(geometry_, start)),
      step_ns_(std::max<int64_t>(1, std::llround(params_.step_s * 1e9))) {
  RandomStream scale(seed, Stream::WheelScale);
  for (size_t w = 0; w < wheel_scale_.size(); ++w) {
    wheel_scale_[w] = params_.tyre_scale[w] * (1.0 + scale.normal(noise_.wheel_scale_sd));
  }
  entered_.assign(static_cast<size_t>(geometry_.maze().width()) * geometry_.maze().height(), 0);
  noteCell();
}

// The request is stored before a stall zeroes it, so that releasing the wheel can bring it back.
// Settling must precede setDuty, since it is refused once a motor has net duty.
void RobotWorld::setMotorDuty(Wheel wheel, int forward_duty, int backward_duty) {
  const int w = wheelIndex(wheel);
  asked_duty_[w] = {forward_duty, backward_duty};
  if (stalled_[w]) forward_duty = backward_duty = 0;
  // Compared after clamping: 120 against 100 is no net drive and settles nothing.
  if (std::clamp(forward_duty, 0, 100) != std::clamp(backward_duty, 0, 100)) settleBeforeDriving();
  body_.setDuty(wheel, forward_duty, backward_duty);
  trackRuns();
}

// An ideal body driven again while it still coasts settles first, as it would have at rest:
// each motion then starts from a cell centre at rest however short the program's pause
// (OSWait(800) is shorter than some robots' coast), so no error carries from one to the next.
void RobotWorld::settleBeforeDriving() {
  if (settle_ != Settle::OnGrid || settled_) return;
  if (body_.netDuty(Wheel::Left) != 0 || body_.netDuty(Wheel::Right) != 0) return;  // under way
  body_.halt();
  settleOnGrid();
}

void RobotWorld::setWheelStalled(Wheel wheel, bool stalled) {
  const int w = wheelIndex(wheel);
  stalled_[w] = stalled;
  setMotorDuty(wheel, asked_duty_[w][0], asked_duty_[w][1]);
}

// A run's kind is fixed the first time both wheels have net duty: 60 and 50 make a move, 60 and
// -60 a turn. A run on one wheel alone stays undecided and records no move.
void RobotWorld::trackRuns() {
  const int left = body_.netDuty(Wheel::Left);
  const int right = body_.netDuty(Wheel::Right);
  if (left == 0 && right == 0) {
    if (run_open_ && run_is_move_) {
      moves_.back().stop_ns = now_ns_;
      coasting_ = true;
    }
    run_open_ = false;
    return;
  }
  settled_ = false;
  if (!run_open_) {
    run_open_ = true;
    run_decided_ = false;
    run_is_move_ = false;
    // Ends the previous move's coast, or this run's path would be added to it.
    coasting_ = false;
  }
  if (!run_decided_ && left != 0 && right != 0) {
    run_decided_ = true;
    run_is_move_ = (left > 0) == (right > 0);
    if (run_is_move_) moves_.push_back({now_ns_, now_ns_, body_.pose(), body_.pose(), 0.0});
  }
}

void RobotWorld::advanceTo(int64_t t_ns) {
  if (t_ns <= now_ns_) return;
  now_ns_ = t_ns;
  // Only whole steps run; the remainder waits. With a 1 ms step, advancing to 2.5 ms runs two
  // steps and then to 3 ms one more.
  while ((steps_done_ + 1) * step_ns_ <= t_ns) {
    if (body_.atRest() && !body_.driven()) {
      // Nothing changes until a motor is driven again.
      coasting_ = false;
      settleOnGrid();
      // The same count the loop would have reached, without running the idle steps.
      steps_done_ = t_ns / step_ns_;
      break;
    }
    step();
  }
}

void RobotWorld::step() {
  std::array<double, 2> scale = wheel_scale_;
  if (noise_.slip_sd > 0.0) {
    // Slip wanders slowly (floor, tyre): a mean-reverting walk with the given spread.
    const double dt = params_.step_s;
    // The share of the slip that decays in one step. With noise scaled by sqrt(2 * keep), the
    // long-run spread stays near slip_sd while this share is small; slip_correlation_s must not be
    // zero here.
    const double keep = dt / noise_.slip_correlation_s;
    for (size_t w = 0; w < 2; ++w) {
      slip_[w] += -slip_[w] * keep + slip_random_.normal(noise_.slip_sd * std::sqrt(2.0 * keep));
      scale[w] *= 1.0 + slip_[w];
    }
  }
  scale[0] *= fault_ground_[0];
  scale[1] *= fault_ground_[1];
  const BodyStep result = body_.step(params_.step_s, scale, geometry_);
  ++steps_done_;
  if (result.blocked) {
    if (!in_contact_) {
      collisions_.push_back({steps_done_ * step_ns_, cell(), body_.pose()});
      in_contact_ = true;
    }
    // A blocked step uses up time but adds no path, end pose or cell.
    return;
  }
  if (in_contact_) {
    TurnedBox clear = body_.footprintAt(body_.pose());
    clear.half_length += kContactClearanceMm;
    clear.half_width += kContactClearanceMm;
    if (!geometry_.hits(clear)) in_contact_ = false;
  }
  if ((run_open_ && run_is_move_) || coasting_) {
    // `moves_` cannot be empty here: both conditions hold only after trackRuns has pushed a move.
    moves_.back().to = body_.pose();
    moves_.back().path_mm += result.centre_mm;
  }
  noteCell();
}

void RobotWorld::noteCell() {
  const Cell c = cell();
  uint8_t& seen = entered_[static_cast<size_t>(c.y) * geometry_.maze().width() + c.x];
  if (!seen) {
    seen = 1;
    cells_entered_.push_back(c);
  }
}

void RobotWorld::settleOnGrid() {
  if (settle_ != Settle::OnGrid || settled_) return;
  if (body_.netDuty(Wheel::Left) != 0 || body_.netDuty(Wheel::Right) != 0) return;
  // Set before the wall check, so a refused placement is not tried again until the robot has been
  // driven.
  settled_ = true;
  const Vec2 centre = geometry_.cellCentre(cell());
  const double quarter = std::numbers::pi / 2;
  // Rounds to a quarter turn, then folds into -pi to pi: 4.6 rad is nearest three quarters, which
  // becomes -pi/2.
  const double heading = std::remainder(std::round(body_.pose().heading_rad / quarter) * quarter,
                                        2.0 * std::numbers::pi);
  const Pose grid{centre.x, centre.y, heading};
  if (geometry_.hits(body_.footprintAt(grid))) return;
  body_.place(grid);
  ++settles_;
}

double RobotWorld::rangeMm(RangeSensor sensor) const {
  return geometry_.rayDistance(body_.sensorPosition(sensor), body_.sensorAngle(sensor));
}

}  // namespace sim
