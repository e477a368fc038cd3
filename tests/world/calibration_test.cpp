// Drives the default robots open-loop the way the control program does (counts as the
// program sees them, its turn and straight-drive loops, its odometry) and checks that the
// program's fixed numbers land: 250 and 580 counts make a quarter and a half turn, a 330 mm
// drive moves one cell pitch, and a dead end stops the robot near the cell's centre.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "sim/launcher/robot_description.h"
#include "sim/world/robot_choice.h"
#include "sim/world/robot_world.h"

namespace sim {
namespace {

constexpr int64_t kMs = 1'000'000;

// How the program comes by its counts.
enum class Counts {
  PerControlPeriod,  // direct-wired: counter board read once a period, cleared on reversal
  FreshEachPoll,     // IO board: the board's count at every poll
};

struct Robot {
  const char* name;
  RobotParams params;
  DescriptionFigures described;  // what its description file tells the program
  Counts counts;
  int64_t turn_poll_ns;  // one pass of the turn loop
  int64_t reading_ns;    // one distance reading
};

Robot shipped(const char* name, const char* profile, Counts counts, int64_t turn_poll_ns,
              int64_t reading_ns) {
  const RobotProfile robot = builtinRobot(profile);
  return {name,   robot.params, descriptionFigures(robotDescription(robot)),
          counts, turn_poll_ns, reading_ns};
}

std::vector<Robot> robots() {
  return {
      shipped("direct-wired 10 Hz", "ideal-io8", Counts::PerControlPeriod, 0, 38 * kMs),
      shipped("direct-wired 200 Hz", "realistic-io8", Counts::PerControlPeriod, 0, 38 * kMs),
      shipped("IO board", "ideal-io7", Counts::FreshEachPoll, 3 * kMs, 2 * kMs),
  };
}

// The program's side of the wheels: commanded directions, counts, control period, pose.
class ProgramDrive {
 public:
  // `odometry_heading` is the program's idea of its heading, which after a few turns has
  // nothing to do with the true one (its pose jumps at every count reset), and which
  // decides how the whole-millimetre read-out of the pose falls.
  ProgramDrive(RobotWorld& world, const Robot& robot, int64_t phase_ns,
               float odometry_heading = 0.0f)
      : world_(world),
        robot_(robot),
        period_ns_(1'000'000'000 / robot.described.control_hz),
        next_period_ns_(world.timeNs() + phase_ns + 1),
        tick_ratio_(1000.0f / static_cast<float>(robot.described.ticks_per_metre)),
        phi_(odometry_heading) {
    clearCounter();
  }

  int64_t now() const { return world_.timeNs(); }

  // Runs simulated time forward, with every control period that falls due.
  void waitUntil(int64_t t) {
    while (next_period_ns_ <= t) {
      world_.advanceTo(next_period_ns_);
      controlPeriod();
      next_period_ns_ += period_ns_;
    }
    world_.advanceTo(t);
  }
  int64_t nextPeriod() const { return next_period_ns_; }

  void drive(int left, int right) {
    command(Wheel::Left, left);
    command(Wheel::Right, right);
  }

  // As after a turn whose right wheel ran backwards: the next period sees a reversal.
  void rightLastRanBackwards() { direction_[1] = last_direction_[1] = -1; }

  // ENCODERReset.
  void clearCounter() {
    base_total_ = {world_.pulseTotal(Wheel::Left), world_.pulseTotal(Wheel::Right)};
    base_position_ = {world_.pulsePosition(Wheel::Left), world_.pulsePosition(Wheel::Right)};
    current_ = {0, 0};
  }

  // ENCODERRead(2).
  int64_t rightCount() const {
    if (robot_.counts == Counts::FreshEachPoll) {
      return world_.pulsePosition(Wheel::Right) - base_position_[1];
    }
    return current_[1];
  }

  double poseX() const { return std::round(pos_x_); }
  double poseY() const { return std::round(pos_y_); }

 private:
  void command(Wheel wheel, int value) {
    const size_t w = static_cast<size_t>(wheel);
    if (value > 0) direction_[w] = 1;
    if (value < 0) direction_[w] = -1;
    world_.setMotorDuty(wheel, value > 0 ? value : 0, value < 0 ? -value : 0);
  }

  void controlPeriod() {
    std::array<int64_t, 2> counts{};
    if (robot_.counts == Counts::FreshEachPoll) {
      counts = {world_.pulsePosition(Wheel::Left), world_.pulsePosition(Wheel::Right)};
    } else {
      const bool reversed =
          direction_[0] * last_direction_[0] < 0 || direction_[1] * last_direction_[1] < 0;
      if (reversed) {
        clearCounter();
      } else {
        for (size_t w = 0; w < 2; ++w) {
          const auto pulses =
              static_cast<int64_t>(world_.pulseTotal(static_cast<Wheel>(w)) - base_total_[w]);
          current_[w] = direction_[w] < 0 ? -pulses : pulses;
        }
      }
      last_direction_ = direction_;
      counts = current_;
    }
    // Dead reckoning as the drive controller does it: the pose kept in double precision,
    // read out in whole millimetres.
    const int64_t dl = counts[0] - dr_old_[0];
    const int64_t dr = counts[1] - dr_old_[1];
    if (std::llabs(dl) + std::llabs(dr) <= robot_.described.dr_limit) return;
    const float dlin =
        static_cast<float>(static_cast<double>(static_cast<float>(dl + dr)) / 2.0 * tick_ratio_);
    const float dang = static_cast<float>(dr - dl) / robot_.described.wheel_dist_mm * tick_ratio_;
    pos_x_ += dlin * std::cos(static_cast<double>(phi_));
    pos_y_ += dlin * std::sin(static_cast<double>(phi_));
    phi_ += dang;
    dr_old_ = counts;
  }

  RobotWorld& world_;
  Robot robot_;
  int64_t period_ns_;
  int64_t next_period_ns_;
  float tick_ratio_;
  std::array<int, 2> direction_{1, 1};
  std::array<int, 2> last_direction_{1, 1};
  std::array<uint64_t, 2> base_total_{};
  std::array<int64_t, 2> base_position_{};
  std::array<int64_t, 2> current_{};
  std::array<int64_t, 2> dr_old_{};
  double pos_x_ = 0, pos_y_ = 0;
  float phi_;
};

// A nominal robot that does not settle, so what it does can be measured.
RobotWorld nominalWorld(Maze maze, const Robot& robot, Cell start) {
  RobotProfile nominal;
  nominal.params = robot.params;
  nominal.settle = Settle::Never;
  nominal.noise = NoiseParams{};
  return RobotWorld(std::move(maze), nominal, {start, Side::North}, 1);
}

void waitForRest(RobotWorld& world, ProgramDrive& drive) {
  for (int i = 0; i < 400 && !world.atRest(); ++i) drive.waitUntil(drive.now() + 5 * kMs);
}

// BOTturn: spin until the right wheel's count reaches the limit, then stop.
double turnDegrees(const Robot& robot, int left, int right, int limit, int64_t phase_ns) {
  RobotWorld world = nominalWorld(Maze(3, 3), robot, {1, 1});
  ProgramDrive drive(world, robot, phase_ns);
  const double before = world.pose().heading_rad;
  drive.clearCounter();
  drive.drive(left, right);
  while (std::llabs(drive.rightCount()) < limit) {
    // The direct-wired loop sees nothing new until the next period.
    drive.waitUntil(robot.turn_poll_ns > 0 ? drive.now() + robot.turn_poll_ns : drive.nextPeriod());
  }
  drive.drive(0, 0);
  waitForRest(world, drive);
  return std::remainder(world.pose().heading_rad - before, 2 * std::numbers::pi) * 180 /
         std::numbers::pi;
}

struct Straight {
  double travel_mm;
  double final_y_mm;
};

// PIDStraight with the base commands: three readings, then the pose, until 330 mm of
// odometry or a front reading of 97; then go_to's stop.
// `lead_ns` shifts where along the way the readings fall: a real run reaches the
// front wall's threshold at any point of the loop's cycle.
Straight straightRun(const Robot& robot, Maze maze, int64_t phase_ns, bool after_turn,
                     float odometry_heading = 0.0f, int64_t lead_ns = 0) {
  RobotWorld world = nominalWorld(std::move(maze), robot, {0, 0});
  ProgramDrive drive(world, robot, phase_ns, odometry_heading);
  if (after_turn) drive.rightLastRanBackwards();
  const double y0 = world.pose().y_mm;
  const double x1 = drive.poseX(), y1 = drive.poseY();
  drive.drive(16, 15);
  drive.waitUntil(drive.now() + lead_ns);
  while (true) {
    drive.waitUntil(drive.now() + robot.reading_ns / 2);
    const double front = world.rangeMm(RangeSensor::Front);
    drive.waitUntil(drive.now() + robot.reading_ns / 2 + 2 * robot.reading_ns);
    drive.drive(16, 15);
    const int moved = static_cast<int>(std::hypot(drive.poseX() - x1, drive.poseY() - y1));
    if (moved >= 330 || static_cast<int>(front) - 2 <= 95) break;
  }
  drive.drive(0, 0);
  drive.clearCounter();
  waitForRest(world, drive);
  return {world.pose().y_mm - y0, world.pose().y_mm};
}

double mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return s / static_cast<double>(v.size());
}

constexpr int kPhases = 16;

std::vector<int64_t> phases(const Robot& robot) {
  std::vector<int64_t> out;
  const int64_t period = 1'000'000'000 / robot.described.control_hz;
  for (int k = 0; k < kPhases; ++k) out.push_back(period * k / kPhases);
  return out;
}

TEST(Calibration, TurnCountsMakeQuarterAndHalfTurns) {
  struct Turn {
    const char* name;
    int left, right, limit;
    double degrees;
  };
  const Turn turns[] = {{"right quarter", 20, -18, 250, -90.0},
                        {"left quarter", -20, 18, 250, 90.0},
                        {"half", 20, -18, 580, -180.0}};
  for (const Robot& robot : robots()) {
    for (const Turn& turn : turns) {
      std::vector<double> error;
      for (int64_t phase : phases(robot)) {
        const double got = turnDegrees(robot, turn.left, turn.right, turn.limit, phase);
        error.push_back(std::remainder(got - turn.degrees, 360.0));
      }
      double worst = 0;
      for (double e : error) worst = std::max(worst, std::abs(e));
      std::printf("%-20s %-14s mean error %+5.2f deg, worst %5.2f deg\n", robot.name, turn.name,
                  mean(error), worst);
      EXPECT_NEAR(mean(error), 0.0, 2.0) << robot.name << ", " << turn.name;
      // Well inside the 45 degrees at which a turn would face the wrong way.
      EXPECT_LT(worst, 12.0) << robot.name << ", " << turn.name;
    }
  }
}

Maze corridor(int length) {
  return Maze(1, length);
}

TEST(Calibration, A330MillimetreDriveMovesOneCellPitch) {
  for (const Robot& robot : robots()) {
    for (bool after_turn : {false, true}) {
      // Odometry headings spread by the golden angle: the read-out rounding of the pose
      // depends on it, so the mean over many is what a corridor of moves sees.
      std::vector<double> travel;
      for (int k = 0; k < 24; ++k) {
        const auto heading = static_cast<float>(std::fmod(0.1 + k * 2.39996, 2 * std::numbers::pi));
        for (int64_t phase : phases(robot)) {
          travel.push_back(straightRun(robot, corridor(4), phase, after_turn, heading).travel_mm);
        }
      }
      std::printf("%-20s straight%s: mean travel %6.1f mm (pitch %.1f)\n", robot.name,
                  after_turn ? " after a turn" : "", mean(travel), robot.params.cell_pitch_mm);
      EXPECT_NEAR(mean(travel), robot.params.cell_pitch_mm, 4.0) << robot.name;
    }
  }
}

TEST(Calibration, DeadEndStopsNearTheCellCentre) {
  for (const Robot& robot : robots()) {
    std::vector<double> miss;
    const std::vector<int64_t> period_phases = phases(robot);
    for (size_t k = 0; k < period_phases.size(); ++k) {
      // Two cells; the drive from the first ends at the north wall of the second.
      const int64_t lead = 3 * robot.reading_ns * static_cast<int64_t>(k) / kPhases;
      const Straight s = straightRun(robot, corridor(2), period_phases[k], false, 0.0f, lead);
      miss.push_back(s.final_y_mm - 1.5 * robot.params.cell_pitch_mm);
    }
    double worst = 0;
    for (double m : miss) worst = std::max(worst, std::abs(m));
    std::printf("%-20s dead end: mean stop %+5.1f mm from the centre, worst %4.1f\n", robot.name,
                mean(miss), worst);
    EXPECT_NEAR(mean(miss), 0.0, 5.0) << robot.name;
    EXPECT_LT(worst, 20.0) << robot.name;
  }
}

}  // namespace
}  // namespace sim
