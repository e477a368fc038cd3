// The grid pose of the corrected drive. Each correction is a one-dimensional Kalman step:
// the uncertainty of the distance along, the offset across and the heading grows with the
// travel and the turns, and shrinks with every reading of the grid, so a reading after a
// long open stretch counts for more than one among many.
#include "maze/maze_func_track.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "maze/maze_func_motion.h"
#include "platform/clock.h"
#include "robot/robot.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kQuarter = kPi / 2.0;
constexpr double kDeg = kPi / 180.0;

// Counts that move further between two reads are a failed read, not motion: a wheel at
// full duty counts a few hundred a second, and reads come at least every few tenths.
constexpr int kMostCountsPerRead = 400;
// A stop has come to rest when the counts stand still this long (and at least two control
// periods, which bring them up to date on the direct-wired robot)...
constexpr int64_t kRestQuietUs = 30'000;
constexpr int64_t kRestPollUs = 10'000;
// ...or after this long in any case (a wheel that jitters must not hold the run).
constexpr int64_t kRestLongestUs = 2'000'000;
// A heading line needs a few points on a side, and the points that stray from the first
// line by more than this many of the reading noise are left out of the second.
constexpr int kFitLeastPoints = 4;
constexpr double kFitOutlier = 3.0;
// The uncertainty at the start: placed by hand in the start cell's centre, facing along.
constexpr double kStartPositionSd = 10.0;
constexpr double kStartHeadingSd = 2.0 * kDeg;

struct WallPoint {
  TrackSide side;
  double along, across;  // in the run's odometry axes
};

struct SideEdge {
  bool known = false;
  bool near = false;
  double hit_along = 0.0;  // where along the course the reading's ray met the side
  double reading = 0.0;
};

// Owned by this module, main flow only.
struct Tracker {
  bool started = false;
  bool board_counts = false;  // IO version 7: signed positions; 8: cleared at reversals
  int last_left = 0, last_right = 0;
  double odo_x = 0.0, odo_y = 0.0, odo_heading = 0.0;  // own odometry, continuous
  double grid_x = 0.0, grid_y = 0.0;  // from the believed cell's centre, grid frame
  double psi = 0.0;                   // grid heading less odometry heading
  double var_x = 0.0, var_y = 0.0, var_psi = 0.0;
  int course = 0;
  // The straight run in progress.
  bool driving = false;
  double fit_psi = 0.0, fit_var = 0.0;  // heading and its uncertainty at the run's start
  double fit_grown = 0.0;               // uncertainty grown since
  double fit_axis = 0.0;                // the course in odometry axes at the start
  std::vector<WallPoint> points;
  SideEdge edges[2];
};

Tracker t;

const MotionSettings& settings() {
  static const MotionSettings fallback;
  const MotionSettings* m = motion_settings();
  return m != nullptr ? *m : fallback;
}

double wrap(double angle) {
  return std::remainder(angle, 2.0 * kPi);
}

double square(double v) {
  return v * v;
}

// The course's unit vector in the grid frame; exact for the four directions.
void course_axes(int dir, double& ux, double& uy) {
  static constexpr int kX[4] = {1, 0, -1, 0};
  static constexpr int kY[4] = {0, 1, 0, -1};
  const int d = ((dir % 4) + 4) % 4;
  ux = kX[d];
  uy = kY[d];
}

double& var_along() {
  return (t.course % 2 == 0) ? t.var_x : t.var_y;
}
double& var_across() {
  return (t.course % 2 == 0) ? t.var_y : t.var_x;
}

void start() {
  if (t.started) return;
  t.started = true;
  int x = 0, y = 0, phi = 0;
  VWGetPosition(x, y, phi);  // starts the drive controller, which reads the wheel scale
  char version[20];
  t.board_counts = OSVersionIO(version) == 7;
  t.last_left = ENCODERRead(1);
  t.last_right = ENCODERRead(2);
  t.var_x = t.var_y = square(kStartPositionSd);
  t.var_psi = square(kStartHeadingSd);
}

// The counts moved from `last` to `now`: the board's counts are 16-bit positions; the
// counter board's restart from zero at a reversal, which a magnitude that fell shows.
void count_steps(int now_l, int now_r, int& dl, int& dr) {
  if (t.board_counts) {
    dl = static_cast<int16_t>(static_cast<uint16_t>(now_l - t.last_left));
    dr = static_cast<int16_t>(static_cast<uint16_t>(now_r - t.last_right));
  } else if (std::abs(now_l) < std::abs(t.last_left) || std::abs(now_r) < std::abs(t.last_right)) {
    dl = now_l;
    dr = now_r;
  } else {
    dl = now_l - t.last_left;
    dr = now_r - t.last_right;
  }
}

void grow(double travelled) {
  const MotionSettings& m = settings();
  const double cells = std::abs(travelled) / m.pitch;
  var_along() += square(m.along_drift) * cells;
  var_across() += square(m.lateral_drift) * cells;
  const double heading = square(m.heading_drift * kDeg) * cells;
  t.var_psi += heading;
  if (t.driving) t.fit_grown += heading;
}

void integrate(int dl, int dr) {
  const double ratio = tick_ratio.load();
  const double base = wheel_dist.load() > 0 ? wheel_dist.load() : 90.0;
  const double left = dl * ratio, right = dr * ratio;
  const double travelled = (left + right) / 2.0;
  const double turned = (right - left) / base;
  const double mid = t.odo_heading + turned / 2.0;
  t.odo_x += travelled * std::cos(mid);
  t.odo_y += travelled * std::sin(mid);
  t.odo_heading += turned;
  t.grid_x += travelled * std::cos(mid + t.psi);
  t.grid_y += travelled * std::sin(mid + t.psi);
  grow(travelled);
}

TrackPose pose_now() {
  double ux = 0, uy = 0;
  course_axes(t.course, ux, uy);
  const double heading = wrap(t.odo_heading + t.psi - t.course * kQuarter);
  return {t.grid_x * ux + t.grid_y * uy, -t.grid_x * uy + t.grid_y * ux, heading / kDeg};
}

// A Kalman step on one axis of the course: `innovation` is what the reading says less what
// the pose said when it was taken. False when the reading is too far off to be the grid.
bool correct(double& variance, double innovation, double noise_var, double gate, bool along) {
  if (std::abs(innovation) > gate + 3.0 * std::sqrt(variance)) return false;
  const double gain = variance / (variance + noise_var);
  double ux = 0, uy = 0;
  course_axes(t.course, ux, uy);
  const double shift = gain * innovation;
  if (along) {
    t.grid_x += shift * ux;
    t.grid_y += shift * uy;
  } else {
    t.grid_x += -shift * uy;
    t.grid_y += shift * ux;
  }
  variance *= 1.0 - gain;
  return true;
}

// A line through the run's side-wall points: one slope shared by both sides (the walls of
// a corridor are parallel), each side with its own offset.
struct WallLine {
  double slope = 0.0;
  double spread = 0.0;  // sum of the squared distances along from each side's mean
  double offset[2] = {0.0, 0.0};
};

template <class Use>
bool fit_line(Use use, WallLine& line) {
  double sxx = 0.0, sxy = 0.0;
  double mean_a[2] = {0.0, 0.0}, mean_c[2] = {0.0, 0.0};
  int counted[2] = {0, 0};
  for (const WallPoint& p : t.points) {
    if (!use(p)) continue;
    const int s = p.side == TrackSide::Left ? 0 : 1;
    mean_a[s] += p.along;
    mean_c[s] += p.across;
    ++counted[s];
  }
  for (int s = 0; s < 2; ++s) {
    if (counted[s] < kFitLeastPoints) continue;
    mean_a[s] /= counted[s];
    mean_c[s] /= counted[s];
  }
  for (const WallPoint& p : t.points) {
    const int s = p.side == TrackSide::Left ? 0 : 1;
    if (!use(p) || counted[s] < kFitLeastPoints) continue;
    sxx += square(p.along - mean_a[s]);
    sxy += (p.along - mean_a[s]) * (p.across - mean_c[s]);
  }
  if (sxx <= 0.0) return false;
  line.slope = sxy / sxx;
  line.spread = sxx;
  for (int s = 0; s < 2; ++s) line.offset[s] = mean_c[s] - line.slope * mean_a[s];
  return true;
}

// The heading from the run's side-wall points, fitted twice: the points that stray from the
// first line are left out of the second.
void fit_heading() {
  const MotionSettings& m = settings();
  WallLine first, line;
  if (!fit_line([](const WallPoint&) { return true; }, first)) return;
  const auto near_first = [&](const WallPoint& p) {
    const int s = p.side == TrackSide::Left ? 0 : 1;
    return std::abs(p.across - (first.offset[s] + first.slope * p.along)) <=
           kFitOutlier * m.range_sd;
  };
  if (!fit_line(near_first, line)) return;
  // The walls run along the course: their slope in the run's odometry axes is the error of
  // the heading the run started with.
  const double error = std::atan(line.slope);
  const double slope_var = square(m.range_sd) / line.spread;
  const double gain = t.fit_var / (t.fit_var + slope_var);
  t.psi = t.fit_psi - gain * error;
  t.var_psi = (1.0 - gain) * t.fit_var + t.fit_grown;
}

}  // namespace

void track_sync() {
  start();
  const int now_l = ENCODERRead(1);
  const int now_r = ENCODERRead(2);
  int dl = 0, dr = 0;
  count_steps(now_l, now_r, dl, dr);
  if (std::abs(dl) > kMostCountsPerRead || std::abs(dr) > kMostCountsPerRead) return;
  t.last_left = now_l;
  t.last_right = now_r;
  integrate(dl, dr);
}

void track_reset_encoders() {
  track_sync();
  ENCODERReset(1);
  ENCODERReset(2);
  t.last_left = 0;
  t.last_right = 0;
}

void track_wait_rest() {
  track_sync();
  const int period_us = 1'000'000 / std::max(1, static_cast<int>(F_CONTROL.load()));
  const int64_t quiet_us = std::max<int64_t>(kRestQuietUs, 2 * static_cast<int64_t>(period_us));
  const int64_t begin = clockMonotonicUs();
  int64_t still_since = begin;
  int left = t.last_left, right = t.last_right;
  for (;;) {
    clockSleepUs(kRestPollUs);
    track_sync();
    const int64_t now = clockMonotonicUs();
    if (t.last_left != left || t.last_right != right) {
      left = t.last_left;
      right = t.last_right;
      still_since = now;
    }
    if (now - still_since >= quiet_us || now - begin >= kRestLongestUs) return;
  }
}

TrackPose track_pose() {
  start();
  return pose_now();
}

TrackSnapshot track_snapshot() {
  start();
  return {pose_now(), t.odo_x, t.odo_y, t.odo_heading};
}

int track_course() {
  return t.course;
}

void track_set_course(int dir) {
  t.course = ((dir % 4) + 4) % 4;
}

void track_enter_cell(int dir) {
  double ux = 0, uy = 0;
  course_axes(dir, ux, uy);
  const double pitch = settings().pitch;
  t.grid_x -= pitch * ux;
  t.grid_y -= pitch * uy;
}

void track_turned(int quarters) {
  t.var_psi += square(settings().turn_drift * kDeg) * std::abs(quarters);
}

void track_drive_begin() {
  start();
  t.driving = true;
  t.fit_psi = t.psi;
  t.fit_var = t.var_psi;
  t.fit_grown = 0.0;
  t.fit_axis = t.course * kQuarter - t.psi;
  t.points.clear();
  t.edges[0] = t.edges[1] = SideEdge{};
}

void track_front_reading(const TrackSnapshot& at, int reading) {
  const MotionSettings& m = settings();
  if (reading <= 0 || reading > m.front_max) return;
  const double ahead = reading * std::cos(at.pose.heading_deg * kDeg);
  // The wall faces ahead stand at front_centre plus whole cells from the believed centre.
  const double cells = std::round((ahead + at.pose.along_mm - m.front_centre) / m.pitch);
  if (cells < 0.0) return;
  const double along = m.front_centre + cells * m.pitch - ahead;
  correct(var_along(), along - at.pose.along_mm, square(m.range_sd), m.front_gate, true);
}

void track_side_reading(TrackSide side, const TrackSnapshot& at, int reading) {
  const MotionSettings& m = settings();
  SideEdge& edge = t.edges[side == TrackSide::Left ? 0 : 1];
  if (reading <= 0) {
    edge.known = false;
    return;
  }
  const double theta = at.pose.heading_deg * kDeg;
  const double sign = side == TrackSide::Left ? 1.0 : -1.0;
  const bool near = reading <= m.side_max;
  const bool open = reading >= m.open_min;

  if (near) {
    // The offset across the course that this reading says, and the wall point for the
    // heading line, in the run's odometry axes.
    const double centred = side == TrackSide::Left ? m.left_centre : m.right_centre;
    const double across =
        sign * (centred - reading * std::cos(theta)) - m.side_ahead * std::sin(theta);
    const bool wall =
        correct(var_across(), across - at.pose.lateral_mm, square(m.range_sd), m.side_gate, false);
    if (wall) {
      const double ray = at.odo_heading + sign * kQuarter;
      const double hx =
          at.odo_x + m.side_ahead * std::cos(at.odo_heading) + reading * std::cos(ray);
      const double hy =
          at.odo_y + m.side_ahead * std::sin(at.odo_heading) + reading * std::sin(ray);
      const double ca = std::cos(t.fit_axis), sa = std::sin(t.fit_axis);
      t.points.push_back({side, hx * ca + hy * sa, -hx * sa + hy * ca});
      fit_heading();
    }
  }

  // Where the ray met the side: ahead of the sensor by the heading's share of the reading.
  const double range = near ? reading : (edge.near ? edge.reading : 0.0);
  const double hit =
      at.pose.along_mm + m.side_ahead * std::cos(theta) - sign * range * std::sin(theta);
  if (edge.known && (near || open) && edge.near != near) {
    // The side changed between solid and open: the ray crossed the face of a post, which
    // stands half a wall either side of every lattice line.
    const double crossed = (edge.hit_along + hit) / 2.0;
    const double face = near ? -m.wall / 2.0 : m.wall / 2.0;
    const double line = std::round((crossed - face) / m.pitch - 0.5) + 0.5;
    const double expected = line * m.pitch + face;
    const double spread = square(hit - edge.hit_along) / 12.0 + square(m.range_sd);
    correct(var_along(), expected - crossed, spread, m.edge_gate, true);
  }
  if (near || open) {
    edge = {true, near, hit, static_cast<double>(reading)};
  } else {
    edge.known = false;  // between solid and open: neither
  }
}

void track_drive_end() {
  t.driving = false;
  t.points.clear();
}

void track_forget() {
  t = Tracker{};
}
