// Wall-following straight drive, bounded in time so a drive whose odometry never advances
// cannot run on.
#include "maze/maze_func_pid.h"

#include <cmath>
#include <cstdint>

#include "maze/maze_func_drive.h"
#include "maze/maze_func_halt.h"
#include "maze/maze_func_motion.h"
#include "maze/maze_parameter.h"
#include "platform/clock.h"
#include "robot/robot.h"

namespace {
// A failed front reading (-1) is more often a sensor hiccup than a wall; ending the drive on
// it leaves the robot a few centimetres into a cell that then counts as entered. A reading
// that keeps failing still ends the drive, as a wall would.
constexpr int FRONT_rereads = 3;
// A drive ended by a failed front reading does not move the robot, yet its cell counts as
// entered: with a dead front sensor the explorer's idea of its cell wanders off across a map
// that keeps growing, without end. A few such drives in a row end the run instead.
constexpr int FRONT_blind_drives = 3;

// Owned by the straight drive: drives in a row that a failed front reading ended.
int front_blind_drives = 0;

// `sighted`: the drive has had a good front reading. Without one the drive may be heading
// blind into a wall a few centimetres ahead, and each reread costs a sensor time-out: the
// robot stands still for them, and the next PID step drives it on.
int frontReading(bool sighted) {
  int raw = PSDGetRaw(1);
  if (raw == -1 && !sighted) {
    MOTORDriveRaw(1, 0);
    MOTORDriveRaw(2, 0);
  }
  for (int i = 0; raw == -1 && i < FRONT_rereads; ++i) raw = PSDGetRaw(1);
  if (raw != -1) front_blind_drives = 0;
  return raw;
}

// The corrected drive ends on its pose, not on the front reading; a drive in which the
// front sensor never answered counts toward the same end of the run.
void corrected_straight() {
  if (drive_cell()) {
    front_blind_drives = 0;
  } else if (++front_blind_drives >= FRONT_blind_drives) {
    halt_run(EXIT_front_blind,
             "front sensor gives no readings: %d drives in a row without a reading",
             front_blind_drives);
  }
}
}  // namespace

void PIDStraight() {
  if (motion_settings() != nullptr) {
    corrected_straight();
    return;
  }
  int x_1 = 0, y_1 = 0, phi_1 = 0;
  int x_2 = 0, y_2 = 0, phi_2 = 0;
  VWGetPosition(x_1, y_1, phi_1);
  const int64_t start = clockMonotonicUs();

  MOTORDriveRaw(2, speed_r);
  MOTORDriveRaw(1, speed_l);

  int F_PSD = 0, bot_move = 0, front_raw = 0;
  bool sighted = false;
  do {
    front_raw = frontReading(sighted);
    sighted = sighted || front_raw != -1;
    F_PSD = front_raw - 2;
    const int L_PSD = PSDGetRaw(2) - 16;
    const int R_PSD = PSDGetRaw(3);

    if (L_PSD > 20 && L_PSD <= 124 && R_PSD > 20 && R_PSD <= 124) {
      err = L_PSD - R_PSD;
    } else if (L_PSD > 20 && L_PSD < 150) {
      err = L_PSD - DIST_wall_RL;
    } else if (R_PSD > 20 && R_PSD < 150) {
      err = DIST_wall_RL - R_PSD;
    } else {
      err = 0;
      err_old = 0;
      err_sum = 0;
    }
    PID_AL();

    VWGetPosition(x_2, y_2, phi_2);
    // In double before squaring, and capped before the conversion back: a wild pose must
    // neither overflow an int nor change when the drive ends.
    const double dx = static_cast<double>(x_2) - x_1;
    const double dy = static_cast<double>(y_2) - y_1;
    const double distance = std::sqrt(dx * dx + dy * dy);
    bot_move = distance < DIST_move ? static_cast<int>(distance) : DIST_move;

    const bool done = bot_move >= DIST_move || F_PSD <= DIST_wall_F;
    if (!done && clockMonotonicUs() - start > DRIVE_limit_us)
      halt_run(EXIT_drive_stalled, "straight drive stalled: %d mm of %d after %lld s", bot_move,
               DIST_move, static_cast<long long>(DRIVE_limit_us / 1000000));
  } while (bot_move < DIST_move && F_PSD > DIST_wall_F);

  if (front_raw == -1 && ++front_blind_drives >= FRONT_blind_drives)
    halt_run(EXIT_front_blind,
             "front sensor gives no readings: %d drives in a row ended on a failed reading",
             front_blind_drives);
}

void PID_AL() {
  err_sum = err_sum + err;
  eI_xianfu();
  err_diff = err - err_old;
  err_old = err;
  // Single precision, summed in this order, truncated toward zero.
  const float sum = (static_cast<float>(err) * Kp + static_cast<float>(err_sum) * Ki) +
                    static_cast<float>(err_diff) * Kd;
  Kpid_speed = static_cast<int>(sum * Kpid_base);
  pid_speed_xianfu();
  MOTORDriveRaw(2, speed_r + Kpid_speed);
  MOTORDriveRaw(1, speed_l - Kpid_speed);
}

void eI_xianfu() {
  if (err_sum >= eI_max) {
    err_sum = eI_max;
  } else if (err_sum <= -eI_max) {
    err_sum = -eI_max;
  }
}

void pid_speed_xianfu() {
  if (Kpid_speed >= speed_xianfu) {
    Kpid_speed = speed_xianfu;
  } else if (Kpid_speed <= -speed_xianfu) {
    Kpid_speed = -speed_xianfu;
  }
}
