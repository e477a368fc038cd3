#include "sim/report/odometry_on_truth.h"

#include <cmath>
#include <numbers>

namespace sim {

namespace {

constexpr double kRadPerDeg = std::numbers::pi / 180.0;

Vec2 rotated(Vec2 v, double rad) {
  const double c = std::cos(rad), s = std::sin(rad);
  return {c * v.x - s * v.y, s * v.x + c * v.y};
}

// North is a quarter turn counter-clockwise from east; each side clockwise another quarter.
double sideRad(Side side) {
  return (90.0 - 90.0 * static_cast<int>(side)) * kRadPerDeg;
}

}  // namespace

OdometryOnTruth::OdometryOnTruth(Side start_heading) : start_rad_(sideRad(start_heading)) {}

OdometryOnTruth::Placed OdometryOnTruth::place(const TraceRow& row) {
  // The odometry's x runs along the start heading, y to its left.
  const Vec2 odo =
      rotated({static_cast<double>(row.odo_x_mm), static_cast<double>(row.odo_y_mm)}, start_rad_);
  const double odo_rad = start_rad_ + row.odo_heading_deg * kRadPerDeg;
  Placed placed;
  if (!have_anchor_ || row.event == TraceEvent::Settle) {
    have_anchor_ = true;
    anchor_true_ = {row.true_x_mm, row.true_y_mm};
    anchor_true_rad_ = row.true_heading_deg * kRadPerDeg;
    anchor_odo_ = odo;
    anchor_odo_rad_ = odo_rad;
    placed.anchored = true;
  }
  const double turn = anchor_true_rad_ - anchor_odo_rad_;
  placed.at_mm = anchor_true_ + rotated(odo - anchor_odo_, turn);
  placed.heading_deg = (odo_rad + turn) / kRadPerDeg;
  return placed;
}

}  // namespace sim
