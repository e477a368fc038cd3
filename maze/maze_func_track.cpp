// The grid pose of the corrected drive, as a small Kalman filter over the position in the
// grid frame and the heading offset between the odometry and the grid. The uncertainty
// grows with the travel and the turns; every reading of the grid shrinks it. A side wall
// measures only the offset across the course, but a run of them measures the heading too:
// the filter carries the heading's share of every offset it has seen grow. Likewise a wall
// ahead or a post measures only where the robot is along the way, but two of them with
// travel between measure how far the wheels truly go per millimetre the counts say.
#include "maze/maze_func_track.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>

#include "maze/maze_func_motion.h"
#include "maze/maze_parameter.h"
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
// The uncertainty at the start: placed by hand in the start cell's centre, facing along.
constexpr double kStartPositionSd = 10.0;
constexpr double kStartHeadingSd = 2.0 * kDeg;
// The learned travel scale keeps within this many of its spreads of the encoder scale.
constexpr double kScaleSpreads = 3.0;

// The filter's state: the position from the believed cell's centre in the grid frame, the
// grid heading less the odometry heading, how much that offset grows per millimetre driven
// (two wheels whose tyres differ a little turn a straight run into a faint curve that the
// counts never show), and the share by which the true travel exceeds the counted one (tyres
// larger or smaller than those the encoder scale was measured on).
enum { X = 0, Y = 1, PSI = 2, BEND = 3, SCALE = 4, N = 5 };
using Vec = std::array<double, N>;
using Mat = std::array<Vec, N>;

struct SideEdge {
  bool known = false;
  bool near = false;
  double hit_along = 0.0;  // where along the course the reading's ray met the side
  double reading = 0.0;
};

// What a side reading shows: a wall beside the robot, the wall one cell further across an
// open side, or neither (or the drive has read nothing on that side yet).
enum class Seen { Unknown, Neither, Beside, OneOver };

// A side reading taken while the ray sweeps over a post's edge mixes the wall's distance
// with the open side's and reads like a wall a few centimetres off. So a wall reading
// places the robot only between two others of the same wall: it waits for the next one,
// and the first after another kind of reading is not used at all.
struct WallRun {
  Seen last = Seen::Unknown;  // what the last reading showed
  bool waiting = false;       // the last reading waits for the next one to confirm it
  TrackSnapshot at{};
  int reading = 0;
};

// Owned by this module, main flow only.
struct Tracker {
  bool started = false;
  bool board_counts = false;  // IO version 7: signed positions; 8: cleared at reversals
  int last_left = 0, last_right = 0;
  double odo_x = 0.0, odo_y = 0.0, odo_heading = 0.0;  // own odometry, continuous
  Vec state{};
  Mat cov{};
  int course = 0;
  SideEdge edges[2];
  WallRun runs[2];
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

void start() {
  if (t.started) return;
  t.started = true;
  int x = 0, y = 0, phi = 0;
  VWGetPosition(x, y, phi);  // starts the drive controller, which reads the wheel scale
  char version[20];
  t.board_counts = OSVersionIO(version) == 7;
  t.last_left = ENCODERRead(1);
  t.last_right = ENCODERRead(2);
  // The program's heading at the start is its own north, unless a caller set it otherwise.
  t.course = reduce_dir(rob_dir);
  t.state[PSI] = t.course * kQuarter;
  t.cov = {};
  t.cov[X][X] = t.cov[Y][Y] = square(kStartPositionSd);
  t.cov[PSI][PSI] = square(kStartHeadingSd);
  t.cov[BEND][BEND] = square(settings().heading_bias * kDeg / settings().pitch);
  t.cov[SCALE][SCALE] = square(settings().scale_sd);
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

// A step of `travelled` mm as counted at grid heading `heading`, and a turn of `turned`
// radians: the position's uncertainty takes the heading's and the travel scale's share, the
// heading's the bend's, and each grows by its drift.
void propagate(double travelled, double heading, double turned) {
  const MotionSettings& m = settings();
  const double c = std::cos(heading), s = std::sin(heading);
  // F is the identity with the position's dependence on the heading offset, and the
  // offset's on the bend.
  Mat f{};
  for (int i = 0; i < N; ++i) f[i][i] = 1.0;
  const double truly = travelled * (1.0 + t.state[SCALE]);
  f[X][PSI] = -truly * s;
  f[Y][PSI] = truly * c;
  // The scale stretches the travel along the course. Across it, the few millimetres a slant
  // adds are the heading's to explain: were they the scale's, every side wall's reading
  // would teach it something a long corridor adds up to a wrong scale.
  double ux = 0, uy = 0;
  course_axes(t.course, ux, uy);
  f[X][SCALE] = travelled * ux;
  f[Y][SCALE] = travelled * uy;
  f[PSI][BEND] = travelled;
  Mat fp{}, q{};
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j)
      for (int k = 0; k < N; ++k) fp[i][j] += f[i][k] * t.cov[k][j];
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j)
      for (int k = 0; k < N; ++k) q[i][j] += fp[i][k] * f[j][k];
  const double cells = std::abs(travelled) / m.pitch;
  const double along = square(m.along_drift) * cells;
  const double across = square(m.lateral_drift) * cells;
  q[X][X] += along * c * c + across * s * s;
  q[Y][Y] += along * s * s + across * c * c;
  q[X][Y] += (along - across) * c * s;
  q[Y][X] += (along - across) * c * s;
  q[PSI][PSI] += square(m.heading_drift * kDeg) * cells +
                 square(m.turn_drift * kDeg) * std::abs(turned) / kQuarter;
  t.cov = q;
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
  const double heading = mid + t.state[PSI];
  const double truly = travelled * (1.0 + t.state[SCALE]);
  t.state[X] += truly * std::cos(heading);
  t.state[Y] += truly * std::sin(heading);
  t.state[PSI] += t.state[BEND] * travelled;
  propagate(travelled, heading, turned);
}

TrackPose pose_now() {
  double ux = 0, uy = 0;
  course_axes(t.course, ux, uy);
  const double heading = wrap(t.odo_heading + t.state[PSI] - t.course * kQuarter);
  return {t.state[X] * ux + t.state[Y] * uy, -t.state[X] * uy + t.state[Y] * ux, heading / kDeg};
}

// A Kalman step: the reading says `innovation` more than the pose predicted, and depends on
// the state as `h`. False when it is too far off to be the grid (a gate of `gate` mm beyond
// three standard deviations).
bool correct(const Vec& h, double innovation, double noise_var, double gate) {
  const Mat& p = t.cov;
  Vec ph{};
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) ph[i] += p[i][j] * h[j];
  double s = noise_var;
  for (int i = 0; i < N; ++i) s += h[i] * ph[i];
  if (!(s > 0.0) || std::abs(innovation) > gate + 3.0 * std::sqrt(s)) return false;
  Mat n = p;
  for (int i = 0; i < N; ++i) {
    const double k = ph[i] / s;
    t.state[i] += k * innovation;
    for (int j = 0; j < N; ++j) n[i][j] = p[i][j] - k * ph[j];
  }
  // Kept symmetric against rounding.
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < i; ++j) n[i][j] = n[j][i] = (n[i][j] + n[j][i]) / 2.0;
  t.cov = n;
  // However the fixes fall, the travel scale stays within what the settings allow of tyres:
  // a run of misread walls must not teach the drive a scale no tyre has.
  const double most = kScaleSpreads * settings().scale_sd;
  t.state[SCALE] = std::clamp(t.state[SCALE], -most, most);
  return true;
}

// The state's share in a reading along the course (with `heading` the dependence on the
// heading offset) and across it.
Vec along_row(double heading) {
  double ux = 0, uy = 0;
  course_axes(t.course, ux, uy);
  return {ux, uy, heading, 0.0, 0.0};
}
Vec across_row(double heading) {
  double ux = 0, uy = 0;
  course_axes(t.course, ux, uy);
  return {-uy, ux, heading, 0.0, 0.0};
}

// Where the pose now puts the robot at the time of an earlier snapshot: now less the travel
// the odometry counted since, so a reading used late is held against what the fixes since
// have learned.
TrackPose pose_then(const TrackSnapshot& at) {
  const double psi = t.state[PSI];
  const double scale = 1.0 + t.state[SCALE];
  const double dx = t.odo_x - at.odo_x, dy = t.odo_y - at.odo_y;
  const double gx = scale * (dx * std::cos(psi) - dy * std::sin(psi));
  const double gy = scale * (dx * std::sin(psi) + dy * std::cos(psi));
  double ux = 0, uy = 0;
  course_axes(t.course, ux, uy);
  const double x = t.state[X] - gx, y = t.state[Y] - gy;
  const double heading = wrap(at.odo_heading + psi - t.course * kQuarter);
  return {x * ux + y * uy, -x * uy + y * ux, heading / kDeg};
}

// The reading of a wall `cells` further than the one beside, from a cell's centre.
double centred_reading(TrackSide side, int cells) {
  const MotionSettings& m = settings();
  return (side == TrackSide::Left ? m.left_centre : m.right_centre) + cells * m.pitch;
}

Seen seen_in(TrackSide side, int reading) {
  const MotionSettings& m = settings();
  if (reading <= 0) return Seen::Neither;
  if (reading <= m.side_max) return Seen::Beside;
  if (m.far_window > 0 && std::abs(reading - centred_reading(side, 1)) <= m.far_window) {
    return Seen::OneOver;
  }
  return Seen::Neither;
}

// The offset across the course that a side wall's reading says; through the sensor's place
// ahead of the axle and the slant of the ray it depends on the heading too. A wall one cell
// over is taken with twice the noise: its ray is four times as long.
void wall_fix(TrackSide side, const TrackSnapshot& at, int reading, Seen seen) {
  const MotionSettings& m = settings();
  const TrackPose then = pose_then(at);
  const double theta = then.heading_deg * kDeg;
  const double sign = side == TrackSide::Left ? 1.0 : -1.0;
  const bool one_over = seen == Seen::OneOver;
  const double centred = centred_reading(side, one_over ? 1 : 0);
  const double across =
      sign * (centred - reading * std::cos(theta)) - m.side_ahead * std::sin(theta);
  const double slant = m.side_ahead * std::cos(theta) - sign * reading * std::sin(theta);
  const double noise = one_over ? 2.0 * m.range_sd : m.range_sd;
  correct(across_row(slant), across - then.lateral_mm, square(noise), m.side_gate);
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

double track_travel_scale() {
  return 1.0 + t.state[SCALE];
}

int track_course() {
  return t.course;
}

void track_set_course(int dir) {
  start();
  t.course = reduce_dir(dir);
}

void track_enter_cell(int dir) {
  double ux = 0, uy = 0;
  course_axes(dir, ux, uy);
  const double pitch = settings().pitch;
  t.state[X] -= pitch * ux;
  t.state[Y] -= pitch * uy;
}

void track_drive_begin() {
  start();
  t.edges[0] = t.edges[1] = SideEdge{};
  t.runs[0] = t.runs[1] = WallRun{};
}

void track_front_reading(const TrackSnapshot& at, int reading) {
  const MotionSettings& m = settings();
  if (reading <= 0 || reading > m.front_max) return;
  const double theta = at.pose.heading_deg * kDeg;
  const double ahead = reading * std::cos(theta);
  // The wall faces ahead stand at front_centre plus whole cells from the believed centre.
  const double cells = std::round((ahead + at.pose.along_mm - m.front_centre) / m.pitch);
  const double along = m.front_centre + cells * m.pitch - ahead;
  correct(along_row(-reading * std::sin(theta)), along - at.pose.along_mm, square(m.range_sd),
          m.front_gate);
}

void track_side_reading(TrackSide side, const TrackSnapshot& at, int reading) {
  const MotionSettings& m = settings();
  const int index = side == TrackSide::Left ? 0 : 1;
  SideEdge& edge = t.edges[index];
  WallRun& run = t.runs[index];
  const Seen seen = seen_in(side, reading);
  if (run.waiting && seen == run.last) wall_fix(side, run.at, run.reading, seen);
  // The drive's first reading, taken at rest, needs no other before it.
  run.waiting = seen != Seen::Neither &&
                (seen == run.last || (run.last == Seen::Unknown && seen == Seen::Beside));
  run.last = seen;
  run.at = at;
  run.reading = reading;
  const bool near = seen == Seen::Beside;
  if (reading <= 0) {
    edge.known = false;
    return;
  }
  const double theta = at.pose.heading_deg * kDeg;
  const double sign = side == TrackSide::Left ? 1.0 : -1.0;
  const bool open = reading >= m.open_min;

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
    correct(along_row(-sign * range * std::cos(theta) - m.side_ahead * std::sin(theta)),
            expected - crossed, spread, m.edge_gate);
  }
  if (near || open) {
    edge = {true, near, hit, static_cast<double>(reading)};
  } else {
    edge.known = false;  // between solid and open: neither
  }
}

void track_forget() {
  t = Tracker{};
}
