/*
 * Turns the robot on the spot in short motor pulses, then works out from the recorded points where
 * a distance sensor faced a wall squarely. Each step drives, waits, settles and appends a point
 * measured from the counts taken at construction. The free functions search those points
 * afterwards and rely on right-wheel counts that grow along the list.
 */
#include "tools/robot_check/sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/robot_check/program_numbers.h"

namespace robot_check {

namespace {

constexpr double kStepDegrees = 2.5;
constexpr int64_t kFirstPulseUs = 40'000;
constexpr int64_t kShortestPulseUs = 20'000;  // two PWM periods: shorter may not reach the motor
constexpr int64_t kLongestPulseUs = 400'000;
// Steps in a row that did not turn the right wheel before the sweep gives up.
constexpr int kStuckSteps = 8;
constexpr int kSamples = 3;

// Where between points a and b the reading crosses `level`.
double crossing(const SweepPoint& a, const SweepPoint& b, double level) {
  // Equal readings would make the division below divide by zero.
  if (b.reading == a.reading) return b.right;
  const double t = (level - a.reading) / (b.reading - a.reading);
  return a.right + t * (b.right - a.right);
}

}  // namespace

std::optional<double> squareToWall(const std::vector<SweepPoint>& points, double margin_mm,
                                   double from) {
  size_t first = 0;
  while (first < points.size() && points[first].right < from) ++first;
  if (points.size() - first < 3) return std::nullopt;
  size_t low = first;
  for (size_t i = first; i < points.size(); ++i) {
    if (points[i].reading < points[low].reading) low = i;
  }
  const double level = points[low].reading + margin_mm;
  std::optional<double> before, after;
  // Walk outwards from the lowest point, so the nearest crossing on each side counts and later
  // rises are ignored.
  for (size_t i = low; i > first; --i) {
    if (points[i - 1].reading >= level) {
      before = crossing(points[i], points[i - 1], level);
      break;
    }
  }
  for (size_t i = low; i + 1 < points.size(); ++i) {
    if (points[i + 1].reading >= level) {
      after = crossing(points[i], points[i + 1], level);
      break;
    }
  }
  if (!before || !after) return std::nullopt;
  // Crossings at 40 and 100 counts give 70, even if noise put the lowest reading at 62.
  return (*before + *after) / 2.0;
}

double leftAt(const std::vector<SweepPoint>& points, double right) {
  if (points.empty()) return 0.0;
  for (size_t i = 1; i < points.size(); ++i) {
    const SweepPoint& a = points[i - 1];
    const SweepPoint& b = points[i];
    // A position before the first point is extrapolated from the first pair; one past the last
    // gets the last left count.
    if (right <= b.right) {
      if (b.right == a.right) return b.left;
      return a.left + (right - a.right) / (b.right - a.right) * (b.left - a.left);
    }
  }
  return points.back().left;
}

Sweep::Sweep(Motion& motion, bool clockwise, int sensor, double counts_per_degree)
    : motion_(motion),
      left_sign_(clockwise ? 1 : -1),
      right_sign_(clockwise ? -1 : 1),
      sensor_(sensor),
      counts_per_degree_(counts_per_degree > 0.0 ? counts_per_degree : 1.0),
      pulse_us_(kFirstPulseUs) {
  motion_.presetDirections(left_sign_, right_sign_);
  motion_.settle(start_);
}

bool Sweep::step() {
  const double before = turned();
  motion_.drive(left_sign_ * kTurnLeftDuty, right_sign_ * kTurnRightDuty);
  motion_.pause(pulse_us_);
  Counts now;
  if (!motion_.settle(now) || now.left == -1 || now.right == -1) return false;
  // The sign makes progress positive in either direction: clockwise, right counts going from 500
  // to 480 give 20.
  const double right = (now.right - start_.right) * right_sign_;
  const double left = (now.left - start_.left) * left_sign_;
  turned_ = right;
  const std::optional<double> reading = motion_.reading(sensor_, kSamples);
  // A failed reading only leaves a gap in the points; the turn still counts.
  if (reading) points_.push_back({right, left, *reading});

  // Steps of about the same angle, whatever the motors' dead band and lag.
  const double wanted = counts(kStepDegrees);
  const double got = right - before;
  // At 4 counts per degree, 10 are wanted: under 5 lengthens the next pulse (40000 to 60000 us),
  // over 20 shortens it.
  if (got < wanted / 2) pulse_us_ = std::min(kLongestPulseUs, pulse_us_ * 3 / 2);
  if (got > wanted * 2) pulse_us_ = std::max(kShortestPulseUs, pulse_us_ * 2 / 3);
  // Turning backwards also counts as stuck, since `got` is then negative.
  stuck_steps_ = got < 1.0 ? stuck_steps_ + 1 : 0;
  return stuck_steps_ < kStuckSteps;
}

}  // namespace robot_check
