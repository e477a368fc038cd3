// The corrected turn. The spin stops when the heading has come within the learned run-on of
// the new course, so a robot whose wheels coast further or less than another's still ends
// on the course; what is left over is the straight drive's to take out.
#include "maze/maze_func_spin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>

#include "maze/maze_func_halt.h"
#include "maze/maze_func_motion.h"
#include "maze/maze_func_track.h"
#include "maze/maze_parameter.h"
#include "platform/clock.h"
#include "robot/robot.h"

namespace {

// Learned over the run, owned by spin_turn: the run-on after the stop, in degrees, of
// quarter turns [0] and half turns [1].
struct SpinLearning {
  bool known[2] = {false, false};
  double coast_deg[2] = {0.0, 0.0};
};

SpinLearning learned;

// Between two polls of the counts: far shorter than a degree of the spin, and the counts
// change no faster on the direct-wired robot.
constexpr int64_t kPollUs = 1000;

}  // namespace

void spin_turn(int quarters, int left, int right) {
  const MotionSettings& m = *motion_settings();
  const int kind = std::abs(quarters) >= 2 ? 1 : 0;
  const double sense = quarters > 0 ? 1.0 : -1.0;
  const double guess = kind == 0 ? m.turn_coast : m.half_turn_coast;
  const double coast = learned.known[kind] ? learned.coast_deg[kind] : guess;

  track_reset_encoders();
  const int from = track_course();
  // The turn still to go, in its own sense: to the new course from the heading at the
  // start, less what the odometry, which never wraps, has turned since.
  const TrackSnapshot begin = track_snapshot();
  const double wanted = 90.0 * quarters - begin.pose.heading_deg;
  const auto to_go = [&] {
    track_sync();
    const double turned =
        (track_snapshot().odo_heading - begin.odo_heading) * 180.0 / std::numbers::pi;
    return sense * (wanted - turned);
  };

  const int64_t start = clockMonotonicUs();
  double remaining = to_go();
  while (remaining > coast) {
    MOTORDriveRaw(1, left);
    MOTORDriveRaw(2, right);
    clockSleepUs(kPollUs);
    remaining = to_go();
    if (remaining > coast && clockMonotonicUs() - start > TURN_limit_us) {
      halt_run(EXIT_turn_stalled, "turn %d stalled: %.0f of %.0f degrees to go after %lld s",
               quarters, remaining, std::abs(wanted),
               static_cast<long long>(TURN_limit_us / 1000000));
    }
  }
  MOTORDriveRaw(1, 0);
  MOTORDriveRaw(2, 0);
  track_wait_rest();
  // Bounded, so one odd turn cannot make the next ones stop at once or spin on.
  const double run_on = std::clamp(remaining - to_go(), 0.0, 45.0 * std::abs(quarters));
  learned.coast_deg[kind] =
      learned.known[kind] ? learned.coast_deg[kind] + m.learn * (run_on - learned.coast_deg[kind])
                          : run_on;
  learned.known[kind] = true;
  track_set_course(from + quarters);
}

void spin_forget() {
  learned = SpinLearning{};
}
