// The corrected straight drive. The side readings place the robot across the corridor and
// the grid pose holds its heading where there are none; the drive asks for a heading that
// brings it back onto the centre line and holds it with a duty correction, and stops where
// the run-on learned from earlier stops will leave it on the next cell's centre.
#include "maze/maze_func_drive.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "maze/maze_func_halt.h"
#include "maze/maze_func_motion.h"
#include "maze/maze_func_track.h"
#include "maze/maze_parameter.h"
#include "platform/clock.h"
#include "robot/robot.h"

namespace {

// Closer than this to where a wall ahead stands at the cell's centre, the drive stops
// whatever the pose says: the pose has lost the wall, the body must not.
constexpr double kFrontTooCloseMm = 15.0;

// Learned over the run, owned by drive_cell.
struct DriveLearning {
  bool coast_known = false;
  double coast_mm = 0.0;  // run-on from the stop to rest
  double bias = 0.0;      // duty correction that makes the two motors run straight
  double carry = 0.0;     // the part of a correction the whole-duty commands have not given
  int64_t last_steer_us = -1;
};

DriveLearning learned;

double coast(const MotionSettings& m) {
  return learned.coast_known ? learned.coast_mm : m.coast;
}

// One step of the heading hold: the heading asked for steers back onto the centre line,
// and the correction's fraction of a duty is carried on to the next step, so whole-duty
// commands give the correction on average.
void steer(const MotionSettings& m) {
  const TrackPose p = track_pose();
  const int64_t now = clockMonotonicUs();
  const double dt =
      learned.last_steer_us < 0 ? 0.0 : static_cast<double>(now - learned.last_steer_us) / 1e6;
  learned.last_steer_us = now;
  const double asked = std::clamp(-m.steer * p.lateral_mm, -m.steer_max, m.steer_max);
  const double error = asked - p.heading_deg;
  learned.bias = std::clamp(learned.bias + m.head_ki * error * dt, -m.bias_max, m.bias_max);
  const double wanted = std::clamp(m.head_kp * error + learned.bias, -m.clamp, m.clamp);
  const double with_carry = wanted + learned.carry;
  const int correction = static_cast<int>(std::lround(with_carry));
  learned.carry = std::clamp(with_carry - correction, -1.0, 1.0);
  MOTORDriveRaw(2, speed_r + correction);
  MOTORDriveRaw(1, speed_l - correction);
}

}  // namespace

bool drive_cell() {
  const MotionSettings& m = *motion_settings();
  track_drive_begin();
  const int64_t start = clockMonotonicUs();
  const double start_along = track_pose().along_mm;
  bool front_seen = false;
  const auto arrived = [&] {
    track_sync();
    return track_pose().along_mm + coast(m) >= m.pitch;
  };

  MOTORDriveRaw(2, speed_r);
  MOTORDriveRaw(1, speed_l);
  learned.last_steer_us = -1;
  while (!arrived()) {
    TrackSnapshot at = track_snapshot();
    const int front = PSDGetRaw(1);
    if (front != -1) front_seen = true;
    track_front_reading(at, front);
    if (front != -1 && front <= m.front_centre - kFrontTooCloseMm) break;
    steer(m);
    if (arrived()) break;

    at = track_snapshot();
    track_side_reading(TrackSide::Left, at, PSDGetRaw(2));
    steer(m);
    if (arrived()) break;

    at = track_snapshot();
    track_side_reading(TrackSide::Right, at, PSDGetRaw(3));
    steer(m);

    if (clockMonotonicUs() - start > DRIVE_limit_us) {
      halt_run(EXIT_drive_stalled, "straight drive stalled: %d mm of %d after %lld s",
               static_cast<int>(track_pose().along_mm - start_along),
               static_cast<int>(m.pitch - start_along),
               static_cast<long long>(DRIVE_limit_us / 1000000));
    }
  }
  MOTORDriveRaw(1, 0);
  MOTORDriveRaw(2, 0);
  const double stopped = track_pose().along_mm;
  track_wait_rest();
  // Bounded, so one odd stop (a wheel held by a wall, a glitch of the counts) cannot make
  // the next drives stop at once or never.
  const double run_on = std::clamp(track_pose().along_mm - stopped, 0.0, m.pitch / 3.0);
  learned.coast_mm =
      learned.coast_known ? learned.coast_mm + m.learn * (run_on - learned.coast_mm) : run_on;
  learned.coast_known = true;

  return front_seen;
}

void drive_forget() {
  learned = DriveLearning{};
}
