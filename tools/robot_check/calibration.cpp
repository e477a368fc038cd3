// The calibration's motions, in the order calibration.h lists them.
#include "tools/robot_check/calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <numeric>
#include <vector>

#include "platform/clock.h"
#include "robot/robot.h"
#include "tools/robot_check/program_numbers.h"
#include "tools/robot_check/sweep.h"

namespace robot_check {

namespace {

constexpr int kSamples = 7;
// A dead end the robot fits in: walls this near ahead and on both sides.
constexpr double kNearWallMm = 300.0;
// Bounds of the drives: a move that never reaches 330 mm, a front stop that never comes.
constexpr int64_t kDriveLimitUs = 20'000'000;
constexpr double kFrontStopDriveMm = 600.0;
// Turned past a wall before the program's turn starts from there, so that its landing,
// some degrees either way, still lies before the wall it then looks for.
constexpr double kLeadDegrees = 40.0;
constexpr double kSearchDegrees = 130.0;

struct TurnCommand {
  int left, right, limit;
};
constexpr TurnCommand kQuarterCounterClockwise{-kTurnLeftDuty, kTurnRightDuty, kQuarterTurnCounts};
constexpr TurnCommand kQuarterClockwise{kTurnLeftDuty, -kTurnRightDuty, kQuarterTurnCounts};
constexpr TurnCommand kHalf{kTurnLeftDuty, -kTurnRightDuty, kHalfTurnCounts};
// Each kind of turn four times, at phases of the control period spread over it.
constexpr int kTurnsMeasured = 4;
constexpr double kPhases[kTurnsMeasured] = {0.0, 0.5, 0.25, 0.75};

double distance(int x0, int y0, int x1, int y1) {
  return std::hypot(static_cast<double>(x1 - x0), static_cast<double>(y1 - y0));
}

class Calibration {
 public:
  Calibration(Motion& motion, const DescriptionFigures& file) : m_(motion), file_(file) {}

  CalibrationFigures run() {
    // Each step needs the one before; the first that cannot go on says why.
    (void)(centred() && oneMove() && frontStop() && quarterCounts() && programTurns());
    m_.stop();
    return f_;
  }

 private:
  bool stop(std::string why) {
    m_.stop();
    f_.stopped = std::move(why);
    return false;
  }

  bool centred() {
    f_.front_mm = m_.reading(kFront, kSamples);
    f_.left_mm = m_.reading(kLeft, kSamples);
    f_.right_mm = m_.reading(kRight, kSamples);
    for (const auto& r : {f_.front_mm, f_.left_mm, f_.right_mm}) {
      if (!r || *r > kNearWallMm) {
        return stop(
            "no dead end around the robot: place it centred in a dead end, facing the "
            "closed end");
      }
    }
    return true;
  }

  // The program's straight drive without its wall-following: the same duties, the same
  // three readings a loop, ended the same way at 330 mm of odometry.
  bool oneMove() {
    m_.presetDirections(-1, -1);
    m_.resetCounts();
    // Mid-period, where a move's end falls on average: it is seen at a period's pose.
    m_.waitForPhase(0.5);
    int x0 = 0, y0 = 0, x = 0, y = 0;
    m_.position(x0, y0);
    const int64_t start = clockMonotonicUs();
    m_.drive(-kStraightLeft, -kStraightRight);
    do {
      for (int sensor : {kFront, kLeft, kRight}) PSDGetRaw(sensor);
      m_.drive(-kStraightLeft, -kStraightRight);
      m_.position(x, y);
      if (clockMonotonicUs() - start > kDriveLimitUs)
        return stop("the move backwards never reached 330 mm of odometry");
    } while (distance(x0, y0, x, y) < kMoveMm);
    Counts counts;
    if (!m_.settle(counts)) return stop("the robot did not come to rest after the move");
    m_.position(x, y);
    const std::optional<double> front = m_.reading(kFront, kSamples);
    if (!front) return stop("the front sensor lost the wall during the move");
    const double travel = *front - *f_.front_mm;
    if (travel <= 0.0) return stop("the robot did not move away from the wall ahead");
    f_.move_mm = travel;
    f_.move_odometry_mm = distance(x0, y0, x, y);
    const double pulses = (std::abs(counts.left) + std::abs(counts.right)) / 2.0;
    f_.ticks_per_metre = pulses / travel * 1000.0;
    return true;
  }

  bool frontStop() {
    m_.presetDirections(1, 1);
    int x0 = 0, y0 = 0, x = 0, y = 0;
    m_.position(x0, y0);
    const int64_t start = clockMonotonicUs();
    m_.drive(kStraightLeft, kStraightRight);
    for (;;) {
      const int front = PSDGetRaw(kFront);
      PSDGetRaw(kLeft);
      PSDGetRaw(kRight);
      if (isDistance(front) && front <= kFrontStopMm) break;
      m_.drive(kStraightLeft, kStraightRight);
      m_.position(x, y);
      if (distance(x0, y0, x, y) > kFrontStopDriveMm || clockMonotonicUs() - start > kDriveLimitUs)
        return stop("driving back in, the front reading never fell to 97");
    }
    Counts counts;
    if (!m_.settle(counts)) return stop("the robot did not come to rest after the front stop");
    const std::optional<double> front = m_.reading(kFront, kSamples);
    if (!front) return stop("the front sensor lost the wall at the front stop");
    f_.front_stop_past_centre_mm = *f_.front_mm - *front;
    return true;
  }

  // Step until the sweep has found a wall square to its sensor from `from` on; at most
  // `limit` counts of turning.
  std::optional<double> findSquare(Sweep& sweep, double from, double limit) {
    for (;;) {
      if (const auto found = squareToWall(sweep.points(), kSquareMarginMm, from)) return found;
      if (sweep.turned() > limit || !sweep.step()) return std::nullopt;
    }
  }

  bool stepTo(Sweep& sweep, double counts) {
    while (sweep.turned() < counts) {
      if (!sweep.step()) return false;
    }
    return true;
  }

  bool quarterCounts() {
    const double guess =
        file_.ticks_right / 1000.0 * file_.wheel_base_mm * std::numbers::pi / 360.0;
    // Back, counter-clockwise, until the wall ahead is well off square.
    Sweep back(m_, false, kFront, guess);
    while (back.points().empty() ||
           back.points().back().reading < *f_.front_mm + 2 * kSquareMarginMm) {
      if (back.turned() > back.counts(60.0) || !back.step())
        return stop("turning, the front reading never rose: the robot does not turn");
    }
    Sweep sweep(m_, true, kFront, guess);
    const auto ahead = findSquare(sweep, 0.0, sweep.counts(100.0));
    if (!ahead) return stop("turning, the wall ahead never came square");
    const auto right = findSquare(sweep, *ahead + sweep.counts(45.0), *ahead + sweep.counts(150.0));
    if (!right) return stop("turning, the wall on the right never came square");
    f_.quarter_right_counts = *right - *ahead;
    f_.quarter_left_counts = leftAt(sweep.points(), *right) - leftAt(sweep.points(), *ahead);
    counts_per_degree_ = *f_.quarter_right_counts / 90.0;
    if (f_.ticks_per_metre) {
      const double rims_mm =
          (*f_.quarter_left_counts + *f_.quarter_right_counts) / (*f_.ticks_per_metre / 1000.0);
      f_.wheel_base_mm = rims_mm / (std::numbers::pi / 2);
    }
    if (!stepTo(sweep, *right + kLeadDegrees * counts_per_degree_))
      return stop("the robot stopped turning");
    lead_degrees_ = (sweep.turned() - *right) / counts_per_degree_;
    return true;
  }

  // As the program turns: both counts reset, the turn duties until the right wheel's count
  // reaches its limit, then both motors off.
  bool programTurn(const TurnCommand& turn) {
    m_.resetCounts();
    const int64_t start = clockMonotonicUs();
    long count = 0;
    do {
      m_.drive(turn.left, turn.right);
      count = std::labs(ENCODERRead(2));
      if (count < turn.limit && clockMonotonicUs() - start > kTurnLimitUs)
        return stop("the program's turn did not reach its count within 10 s");
    } while (count < turn.limit);
    Counts counts;
    if (!m_.settle(counts)) return stop("the robot did not come to rest after a turn");
    return true;
  }

  // Turning `clockwise` or not, on to the next wall square to the front sensor and
  // kLeadDegrees past it, where the next turn (the other way) starts from.
  bool leadPastWall(bool clockwise) {
    Sweep sweep(m_, clockwise, kFront, counts_per_degree_);
    const auto square = findSquare(sweep, 0.0, sweep.counts(kSearchDegrees));
    if (!square) return stop("turning, no wall came square");
    if (!stepTo(sweep, *square + sweep.counts(kLeadDegrees)))
      return stop("the robot stopped turning");
    lead_degrees_ = sweep.degrees(sweep.turned() - *square);
    return true;
  }

  // The program's turn from `lead_degrees_` past a wall, started at `phase` of the control
  // period, then on in the turn's own sense until the front sensor looks square at the next
  // wall: the true angle the turn made. Then on past that wall by kLeadDegrees, where a turn
  // either way can start from.
  std::optional<double> measuredTurn(const TurnCommand& turn, double nominal, double phase) {
    m_.waitForPhase(phase);
    if (!programTurn(turn)) return std::nullopt;
    Sweep sweep(m_, turn.left > 0, kFront, counts_per_degree_);
    const auto square = findSquare(sweep, 0.0, sweep.counts(kSearchDegrees));
    if (!square) {
      stop("after the program's turn no wall came square: it overshot by some " +
           std::to_string(static_cast<int>(kLeadDegrees / 2)) + " degrees or more");
      return std::nullopt;
    }
    const double angle = nominal + lead_degrees_ - sweep.degrees(*square);
    if (!stepTo(sweep, *square + sweep.counts(kLeadDegrees))) {
      stop("the robot stopped turning");
      return std::nullopt;
    }
    lead_degrees_ = sweep.degrees(sweep.turned() - *square);
    return angle;
  }

  // Quarter turns both ways between the walls ahead and on the right, the half turns (always
  // clockwise) between the side walls, each series at phases spread over the period.
  bool programTurns() {
    std::vector<double> quarters;
    for (int i = 0; i < kTurnsMeasured; ++i) {
      const TurnCommand& turn = i % 2 == 0 ? kQuarterCounterClockwise : kQuarterClockwise;
      const auto angle = measuredTurn(turn, 90.0, kPhases[i]);
      if (!angle) return false;
      quarters.push_back(*angle);
    }
    f_.quarter_turn = TurnFigures::of(quarters);
    std::vector<double> halves;
    for (int i = 0; i < kTurnsMeasured; ++i) {
      // Past the last wall the other way, for the clockwise half turn to start from.
      if (!leadPastWall(false)) return false;
      const auto angle = measuredTurn(kHalf, 180.0, kPhases[i]);
      if (!angle) return false;
      halves.push_back(*angle);
    }
    f_.half_turn = TurnFigures::of(halves);
    return true;
  }

  Motion& m_;
  DescriptionFigures file_;
  CalibrationFigures f_;
  double counts_per_degree_ = 1.0;
  double lead_degrees_ = 0.0;
};

}  // namespace

TurnFigures TurnFigures::of(const std::vector<double>& angles) {
  TurnFigures t;
  if (angles.empty()) return t;
  t.turns = static_cast<int>(angles.size());
  t.least = *std::min_element(angles.begin(), angles.end());
  t.most = *std::max_element(angles.begin(), angles.end());
  t.mean = std::accumulate(angles.begin(), angles.end(), 0.0) / t.turns;
  return t;
}

CalibrationFigures measureCalibration(Motion& motion, const DescriptionFigures& file) {
  return Calibration(motion, file).run();
}

}  // namespace robot_check
