// The drive controller. Its control period (vw_control) reads both wheel counts, runs an
// incremental PID speed loop per wheel with a left/right cross-coupling term while active,
// integrates the odometry pose once the wheels have moved far enough, and ends a running
// manoeuvre when the pose shows it complete.
#include "robot/8-vomega.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "robot/8-motor.h"
#include "robot/kit_dir.h"
#include "robot/safe_stop.h"
#include "robot/servos_and_motors.h"
#include "robot/system.h"
#include "robot/timer.h"

// Configuration: written by VWInit in the main flow, read by the control period.
std::atomic<int32_t> F_CONTROL{10};
std::atomic<int32_t> DR_LIMIT{20};
std::atomic<int32_t> DEBUG{1};
std::atomic<int32_t> wheel_dist{90};
std::atomic<int32_t> ticks_l{1620};
std::atomic<int32_t> ticks_r{1620};
std::atomic<float> tick_ratio{0.0f};

// Controller state shared by the main flow and the control period.
std::atomic<int32_t> VWInitialised{0};
std::atomic<int32_t> vw_timer{0};
std::atomic<int32_t> rx{0};
std::atomic<int32_t> ry{0};
std::atomic<int32_t> rphi{0};
std::atomic<int32_t> xset{0};
std::atomic<int32_t> yset{0};
std::atomic<int32_t> phiset{0};
std::atomic<int32_t> set_flag{0};
std::atomic<int32_t> watch_dist{0};
std::atomic<int32_t> watch_angle{0};
std::atomic<int32_t> calc_dist{0};
std::atomic<int32_t> calc_angle{0};

namespace {

constexpr double PI = 3.141592653589793;
constexpr double TWO_PI = 6.283185307179586;

// The speed loop's gains. Kept inside this unit: the maze solver has its own Kp, Ki, Kd.
std::atomic<float> Kp{0.1f};
std::atomic<float> Ki{0.02f};
std::atomic<float> Kd{0.001f};
std::atomic<float> Kx{0.02f};
// Set when the file gave four zero gains: the speed loop stays off, the pose goes on.
std::atomic<bool> speed_loop_off{false};
// The IO version the period reads its counts from, fixed before the period is attached.
std::atomic<int32_t> counts_version{8};

std::atomic<float> v_act_L{0.0f};
std::atomic<float> v_act_R{0.0f};
std::atomic<float> v{0.0f};
std::atomic<float> w{0.0f};
std::atomic<float> rphi_rad{0.0f};
// The position is integrated in double precision; rx and ry give it out rounded.
std::atomic<double> pos_x{0.0};
std::atomic<double> pos_y{0.0};
std::atomic<int32_t> qx{0};
std::atomic<int32_t> qy{0};
std::atomic<int32_t> qphi{0};
// The turn in progress runs clockwise; its angle is measured in that sense.
std::atomic<bool> turn_clockwise{false};

// Reference counts: the control period's, also moved by VWRebaseCounts under the hold.
std::atomic<int32_t> enc_old_L{0};
std::atomic<int32_t> enc_old_R{0};
std::atomic<int32_t> dr_old_L{0};
std::atomic<int32_t> dr_old_R{0};

// Private to the control period.
int enc_new_L = 0;
int enc_new_R = 0;
float e_func_L = 0.0f;
float e_func_R = 0.0f;
float e_old_L = 0.0f;
float e_old_R = 0.0f;
float e_old2_L = 0.0f;
float e_old2_R = 0.0f;
float lr_diff = 0.0f;
int r_mot_L = 0;
int r_mot_R = 0;
int dl = 0;
int dr = 0;
// IO version 7: the board's signed 16-bit counts, accumulated by wrap-safe differences.
bool board_seen = false;
int16_t board_last_L = 0;
int16_t board_last_R = 0;
int32_t board_count_L = 0;
int32_t board_count_R = 0;

char vers[20];

// Round half away from zero into an int, clamped so no value is out of range.
int roundToInt(double value) {
  if (!(value == value)) return 0;
  const double r = std::round(value);
  if (r > 2147483647.0) return 2147483647;
  if (r < -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(r);
}

// ---- Reading the description file ----------------------------------------------------------

// A field as strtol reads it in base 10: no digits give 0.
int fieldValue(const std::string& token) {
  const long value = std::strtol(token.c_str(), nullptr, 10);
  if (value > 2147483647L) return 2147483647;
  if (value < -2147483647L - 1) return -2147483647 - 1;
  return static_cast<int>(value);
}

// The fields after the type word; only the blank separates them.
std::vector<int> fieldsAfterType(const std::string& line) {
  std::vector<std::string> tokens;
  std::string token;
  for (char c : line) {
    if (c == ' ' || c == '\n') {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
    } else {
      token += c;
    }
  }
  if (!token.empty()) tokens.push_back(token);
  std::vector<int> values;
  for (size_t i = 1; i < tokens.size(); ++i) values.push_back(fieldValue(tokens[i]));
  return values;
}

bool startsWith(const std::string& line, const char* word) {
  return line.rfind(word, 0) == 0;
}

// The highest control frequency whose period (2 ms) is not due on every tick. A period takes
// longer than 1 ms on either back-end (a dozen bus transfers at 100 kHz, or two board
// exchanges), so a 1 ms period would also be due on the tick that fell while it ran and run
// back to back, leaving the main flow no time at all, its safe stop included. From 2 ms up,
// the ticks that fall during a long period merge into one that is never due, so the main
// flow gets the rest of a tick between periods, whatever a period costs.
constexpr int kFastestControlHz = 500;

struct Gains {
  bool given = false;
  int p = 0, i = 0, d = 0, x = 0;
};

void readEncoderLine(const std::string& line) {
  const std::vector<int> f = fieldsAfterType(line);
  if (f.size() < 2) {
    fprintf(stderr, "VWInit: ENCODER line needs a number and a tick count, ignored: %s\n",
            line.c_str());
    return;
  }
  if (f[0] != 1 && f[0] != 2) return;
  std::atomic<int32_t>& ticks = f[0] == 1 ? ticks_l : ticks_r;
  if (f[1] <= 0) {
    fprintf(stderr, "VWInit: ENCODER %d tick count %d is not positive, keeping %d\n", f[0], f[1],
            ticks.load());
    return;
  }
  ticks = f[1];
}

void readDriveLine(const std::string& line) {
  const std::vector<int> f = fieldsAfterType(line);
  if (f.size() < 4) {
    fprintf(stderr, "VWInit: DRIVE line needs four numbers, ignored: %s\n", line.c_str());
    return;
  }
  if (f[0] <= 0) {
    fprintf(stderr, "VWInit: DRIVE wheel distance %d is not positive, keeping %d\n", f[0],
            wheel_dist.load());
    return;
  }
  wheel_dist = f[0];
}

void readVomegaLine(const std::string& line, Gains& gains) {
  const std::vector<int> f = fieldsAfterType(line);
  if (f.size() < 4) {
    fprintf(stderr, "VWInit: VOMEGA line needs four gains, ignored: %s\n", line.c_str());
    return;
  }
  gains = {true, f[0], f[1], f[2], f[3]};
  if (f.size() > 4) {
    if (f[4] > kFastestControlHz && f[4] <= 1000) {
      fprintf(stderr,
              "VWInit: VOMEGA control frequency %d gives a 1 ms period, which no control "
              "period fits in; using %d\n",
              f[4], kFastestControlHz);
      F_CONTROL = kFastestControlHz;
    } else if (f[4] >= 1 && f[4] <= 1000) {
      F_CONTROL = f[4];
    } else {
      fprintf(stderr, "VWInit: VOMEGA control frequency %d is outside 1..1000, keeping %d\n", f[4],
              F_CONTROL.load());
    }
  }
  if (f.size() > 5) DR_LIMIT = f[5];
  if (f.size() > 6) DEBUG = f[6];
  printf("PID %d %d %d %d -- F %d DR %d\n", gains.p, gains.i, gains.d, gains.x, F_CONTROL.load(),
         DR_LIMIT.load());
}

// ---- The control period's steps -------------------------------------------------------------

bool periodAttached() {
  const int handle = vw_timer.load();
  return handle >= 1 && handle <= TIMSlots;
}

// IO version 7: the board's counts, by a bare exchange. False skips this period.
bool readBoardCounts() {
  int left = 0;
  int right = 0;
  if (ENCODERBoardCount(1, left) != 0 || ENCODERBoardCount(2, right) != 0) return false;
  const auto l16 = static_cast<int16_t>(left);
  const auto r16 = static_cast<int16_t>(right);
  if (board_seen) {
    board_count_L += static_cast<int16_t>(static_cast<uint16_t>(l16 - board_last_L));
    board_count_R += static_cast<int16_t>(static_cast<uint16_t>(r16 - board_last_R));
  }
  board_seen = true;
  board_last_L = l16;
  board_last_R = r16;
  enc_new_L = board_count_L;
  enc_new_R = board_count_R;
  return true;
}

void takeHandedInPose() {
  const int x = xset.load();
  const int y = yset.load();
  const int phi = phiset.load();
  pos_x = x;
  pos_y = y;
  rx = x;
  ry = y;
  rphi = phi;
  rphi_rad = static_cast<float>(phi * PI / 180.0);
  if (counts_version.load() == 8) {
    ENCODERClear8();
  } else {
    board_count_L = 0;
    board_count_R = 0;
  }
  // After the clear, which moved the references: the counts start from zero here.
  enc_new_L = enc_new_R = 0;
  enc_old_L = enc_old_R = 0;
  dr_old_L = dr_old_R = 0;
  set_flag = 0;
}

int limitCommand(int command, float desired) {
  if (desired == 0.0f) return 0;
  if (desired > 0.0f) return std::max(1, std::min(100, command));
  return std::max(-100, std::min(-1, command));
}

int pidIncrement(float e, float e1, float e2) {
  const float p_term = Kp.load() * (e - e1);
  const float i_term = Ki.load() * (e + e1);
  const double d_term = static_cast<double>(Kd.load()) *
                        (static_cast<double>(e) - 2.0 * e1 + static_cast<double>(e2));
  return roundToInt(static_cast<double>(p_term) + static_cast<double>(i_term) / 2.0 + d_term);
}

void speedLoop() {
  const float des_L = v_des_L.load();
  const float des_R = v_des_R.load();
  const auto act_L = static_cast<float>(enc_new_L - enc_old_L.load());
  const auto act_R = static_cast<float>(enc_new_R - enc_old_R.load());
  v_act_L = act_L;
  v_act_R = act_R;
  e_func_L = des_L - act_L;
  e_func_R = des_R - act_R;
  lr_diff = (e_func_L + e_old_L) - (e_func_R + e_old_R);
  r_mot_L += pidIncrement(e_func_L, e_old_L, e_old2_L);
  r_mot_R += pidIncrement(e_func_R, e_old_R, e_old2_R);
  const int coupling = roundToInt(Kx.load() * lr_diff);
  r_mot_L = limitCommand(r_mot_L + coupling, des_L);
  r_mot_R = limitCommand(r_mot_R - coupling, des_R);
  if (DEBUG.load() != 0) {
    fprintf(stderr, "L enc %d == err:%3.1f act:%3.1f des:%3.1f mot:%d \n", enc_new_L, e_func_L,
            act_L, des_L, r_mot_L);
    fprintf(stderr, "R enc %d == err:%3.1f act:%3.1f des:%3.1f mot:%d \n", enc_new_R, e_func_R,
            act_R, des_R, r_mot_R);
  }
  MOTORDrive(1, r_mot_L);
  MOTORDrive(2, r_mot_R);
  if (des_L == 0.0f && des_R == 0.0f) VWActive = 0;
  e_old2_L = e_old_L;
  e_old_L = e_func_L;
  enc_old_L = enc_new_L;
  e_old2_R = e_old_R;
  e_old_R = e_func_R;
  enc_old_R = enc_new_R;
  const float ratio = tick_ratio.load();
  const float travelled = (act_L + act_R) * ratio;
  v = static_cast<float>(roundToInt(static_cast<double>(travelled) / 2.0 * F_CONTROL.load()));
  w = std::round((act_R - act_L) * ratio / static_cast<float>(wheel_dist.load()) *
                 static_cast<float>(F_CONTROL.load()));
}

void updatePose() {
  dl = enc_new_L - dr_old_L.load();
  dr = enc_new_R - dr_old_R.load();
  const float ratio = tick_ratio.load();
  const auto sum = static_cast<float>(static_cast<int64_t>(dl) + dr);
  const auto dlin = static_cast<float>(static_cast<double>(sum) / 2.0 * ratio);
  const float dang = static_cast<float>(static_cast<int64_t>(dr) - dl) /
                     static_cast<float>(wheel_dist.load()) * ratio;
  const float heading = rphi_rad.load();
  pos_x = pos_x.load() + dlin * std::cos(static_cast<double>(heading));
  pos_y = pos_y.load() + dlin * std::sin(static_cast<double>(heading));
  rx = roundToInt(pos_x.load());
  ry = roundToInt(pos_y.load());
  float turned = heading + dang;
  if (turned > TWO_PI) turned = static_cast<float>(turned - TWO_PI);
  if (turned < -TWO_PI) turned = static_cast<float>(turned + TWO_PI);
  rphi_rad = turned;
  rphi = roundToInt(turned * 180.0 / PI);
  if (DEBUG.load() != 0) {
    printf("dl %d dr %d -- dlin %f dang %f -- rx %d ry %d rphi %d\n", dl, dr, dlin, dang, rx.load(),
           ry.load(), rphi.load());
  }
}

void checkManoeuvre() {
  const int dist = watch_dist.load();
  if (dist != 0) {
    const int64_t dx = static_cast<int64_t>(rx.load()) - qx.load();
    const int64_t dy = static_cast<int64_t>(ry.load()) - qy.load();
    calc_dist = roundToInt(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    if (std::abs(calc_dist.load()) >= std::abs(dist)) {
      watch_dist = 0;
      VWSetSpeed(0, 0);
    }
  }
  const int angle = watch_angle.load();
  if (angle != 0) {
    // Measured in the turn's own sense, so a clockwise turn does not start near 360.
    int covered = turn_clockwise.load() ? qphi.load() - rphi.load() : rphi.load() - qphi.load();
    if (covered < 0) covered += 360;
    if (covered > 360) covered -= 360;
    calc_angle = covered;
    if (std::abs(covered) >= std::abs(angle)) {
      watch_angle = 0;
      VWSetSpeed(0, 0);
    }
  }
}

// ---- Starting manoeuvres ----------------------------------------------------------------------

// A manoeuvre needs a control period to end it and the speed loop to drive it.
bool manoeuvreAllowed(const char* operation) {
  if (!periodAttached()) {
    fprintf(stderr, "%s: no control period is attached, refused\n", operation);
    return false;
  }
  if (speed_loop_off.load()) {
    fprintf(stderr, "%s: the speed loop is off (all gains 0), refused\n", operation);
    return false;
  }
  return true;
}

void noteStart() {
  qx = rx.load();
  qy = ry.load();
  qphi = rphi.load();
}

void ensureInitialised() {
  if (VWInitialised.load() == 0) VWInit();
}

// The safe stop's first step: a running manoeuvre would drive the motors again from the
// next control period.
int endManoeuvre() {
  if (VWActive.load() != 0) VWSetSpeed(0, 0);
  return 0;
}

}  // namespace

// The counter board below starts the controller at its first read and tells it of every
// clear. Registered while the program starts, before any count can be read.
[[maybe_unused]] const bool keeper_registered = ENCODERSetKeeper(VWInit, VWRebaseCounts);

// ---- Operations ---------------------------------------------------------------------------------

int VWInit() {
  if (VWInitialised.load() != 0) return 0;
  SAFESetManoeuvreEnd(endManoeuvre);  // only an initialised controller starts a manoeuvre
  {
    TIMHoldScope hold;  // an earlier control period may still be attached
    VWInitialised = 1;
    VWActive = 0;
    rx = 0;
    ry = 0;
    rphi = 0;
    rphi_rad = 0.0f;
    pos_x = 0.0;
    pos_y = 0.0;
  }
  std::ifstream file(KITHdtPath());
  if (!file) {
    fprintf(stderr, "No HDT file present at %s\n", KITHdtPath());
    return 1;
  }
  Gains gains;
  std::string line;
  while (std::getline(file, line)) {
    if (startsWith(line, "ENCODER")) {
      readEncoderLine(line);
    } else if (startsWith(line, "DRIVE")) {
      readDriveLine(line);
    } else if (startsWith(line, "VOMEGA")) {
      readVomegaLine(line, gains);
    }
  }
  file.close();
  // Without a VOMEGA line the built-in gains stay in force.
  if (gains.given) {
    if (gains.p != 0 || gains.i != 0 || gains.d != 0 || gains.x != 0) {
      VWControl(gains.p, gains.i, gains.d, gains.x);
    } else {
      // Switched off, but the controller stays initialised with its one control period.
      VWControl(0, 0, 0, 0);
      VWSetSpeed(0, 0);
      speed_loop_off = true;
    }
  }
  const auto sum = static_cast<float>(static_cast<int64_t>(ticks_l.load()) + ticks_r.load());
  tick_ratio = static_cast<float>(1000.0 / (static_cast<double>(sum) / 2.0));
  if (DEBUG.load() != 0) {
    printf("TICKS L/R/ratio %d %d %f\n", ticks_l.load(), ticks_r.load(), tick_ratio.load());
  }
  counts_version = OSVersionIO(vers);
  vw_timer = OSAttachTimer(1000 / F_CONTROL.load(), vw_control);
  return 0;
}

int VWSetSpeed(int v_mm, int omega) {
  ensureInitialised();
  if (v_mm == 0 && omega == 0) {
    VWActive = 0;
    MOTORDrive(1, 0);
    MOTORDrive(2, 0);
    v = 0.0f;
    w = 0.0f;
    return 0;
  }
  if (speed_loop_off.load()) {
    fprintf(stderr, "VWSetSpeed: the speed loop is off (all gains 0), %d mm/s %d deg/s refused\n",
            v_mm, omega);
    return 1;
  }
  VWActive = 1;
  const auto b = static_cast<float>(static_cast<double>(static_cast<float>(omega)) * PI / 360.0);
  const auto wd = static_cast<float>(wheel_dist.load());
  const auto f = static_cast<float>(F_CONTROL.load());
  const auto vf = static_cast<float>(v_mm);
  v_des_L = ((vf - wd * b) * static_cast<float>(ticks_l.load()) / 1000.0f) / f;
  v_des_R = ((vf + wd * b) * static_cast<float>(ticks_r.load()) / 1000.0f) / f;
  if (DEBUG.load() != 0) {
    printf("SetSpeed wheeldist %d; tickL %d; tickR %d; vL %d; vR %d\n", wheel_dist.load(),
           ticks_l.load(), ticks_r.load(), static_cast<int>(v_des_L.load()),
           static_cast<int>(v_des_R.load()));
    printf("Kp %4.2f Ki %4.2f Kd %4.2f Kx %4.2f\n", Kp.load(), Ki.load(), Kd.load(), Kx.load());
  }
  return 0;
}

int VWGetSpeed(int& v_mm, int& omega) {
  ensureInitialised();
  v_mm = roundToInt(v.load());
  omega = roundToInt(w.load() * 180.0 / PI);
  return 0;
}

int VWSetPosition(int x, int y, int phi) {
  ensureInitialised();
  xset = x;
  yset = y;
  phiset = phi;
  set_flag = 1;
  return 0;
}

int VWGetPosition(int& x, int& y, int& phi) {
  SAFECheck();
  ensureInitialised();
  if (set_flag.load() != 0) {
    x = xset.load();
    y = yset.load();
    phi = phiset.load();
  } else {
    x = rx.load();
    y = ry.load();
    phi = rphi.load();
  }
  return 0;
}

int VWControl(int p, int i, int d, int x) {
  ensureInitialised();
  Kp = static_cast<float>(p) / 1000.0f;
  Ki = static_cast<float>(i) / 1000.0f;
  Kd = static_cast<float>(d) / 1000.0f;
  Kx = static_cast<float>(x) / 1000.0f;
  if (p != 0 || i != 0 || d != 0 || x != 0) speed_loop_off = false;
  return 0;
}

int VWControlOff() {
  VWSetSpeed(0, 0);
  VWInitialised = 0;
  return 0;
}

int VWStop() {
  if (VWInitialised.load() != 0 && periodAttached()) {
    OSDetachTimer(vw_timer.load());
    // The freed slot may go to another function: a second stop must not detach that one.
    vw_timer = 0;
  }
  VWSetSpeed(0, 0);
  return 0;
}

int VWStraight(int dist, int speed) {
  ensureInitialised();
  if (!manoeuvreAllowed("VWStraight")) return 1;
  if (speed == 0) {
    fprintf(stderr, "VWStraight: speed 0 would never cover %d mm, refused\n", dist);
    return 1;
  }
  VWActive = 1;
  if (dist < 0) {
    dist = -dist;
    speed = -speed;
  }
  VWSetSpeed(speed, 0);
  noteStart();
  watch_dist = dist;
  return 0;
}

int VWTurn(int angle, int speed) {
  ensureInitialised();
  if (!manoeuvreAllowed("VWTurn")) return 1;
  if (speed == 0) {
    fprintf(stderr, "VWTurn: speed 0 would never turn %d degrees, refused\n", angle);
    return 1;
  }
  VWActive = 1;
  if (angle < 0) {
    angle = -angle;
    speed = -speed;
  }
  VWSetSpeed(0, speed);
  noteStart();
  turn_clockwise = speed < 0;
  watch_angle = angle;
  return 0;
}

int VWCurve(int dist, int angle, int speed) {
  ensureInitialised();
  if (!manoeuvreAllowed("VWCurve")) return 1;
  if (speed == 0 || dist / speed == 0) {
    fprintf(stderr, "VWCurve: %d mm at %d mm/s lasts no whole second, refused\n", dist, speed);
    return 1;
  }
  VWActive = 1;
  const auto seconds = static_cast<float>(dist / speed);
  const auto omega = static_cast<int>(static_cast<float>(angle) / seconds);
  VWSetSpeed(speed, omega);
  noteStart();
  watch_dist = dist;
  return 0;
}

int VWDrive(int dx, int dy, int speed) {
  ensureInitialised();
  // Straight ahead the circle through the target degenerates to a line.
  if (dy == 0) return VWStraight(dx, speed);
  const int64_t squares = static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dy) * dy;
  const double r = std::sqrt(static_cast<double>(squares));
  const double alpha = std::atan2(static_cast<double>(dx), static_cast<double>(dy));
  const double beta = PI - 2.0 * alpha;
  const double length = r / std::sin(beta) * std::sin(alpha) * beta;
  const double degrees = beta * 180.0 / PI;
  if (!std::isfinite(length) || std::fabs(length) > 2147483647.0) {
    fprintf(stderr, "VWDrive: no curve reaches %d mm ahead, %d mm left, refused\n", dx, dy);
    return 1;
  }
  return VWCurve(static_cast<int>(length), static_cast<int>(degrees), speed);
}

int VWRemain() {
  ensureInitialised();
  return (watch_dist.load() - calc_dist.load()) + (watch_angle.load() - calc_angle.load());
}

int VWDone() {
  ensureInitialised();
  return watch_dist.load() == 0 && watch_angle.load() == 0 ? 1 : 0;
}

int VWWait() {
  SAFECheck();
  ensureInitialised();
  // Under the hold no control period runs, so the manoeuvre could never end.
  if (clockTickHeld()) {
    fprintf(stderr, "VWWait: called while the tick is held\n");
    std::abort();
  }
  while (VWDone() == 0 && periodAttached()) {
    clockSleepUs(100000);
    SAFECheck();
  }
  VWActive = 0;
  return 0;
}

int VWStalled() {
  ensureInitialised();
  return 0;
}

void VWRebaseCounts(int32_t left, int32_t right) {
  enc_old_L -= left;
  enc_old_R -= right;
  dr_old_L -= left;
  dr_old_R -= right;
}

void vw_control() {
  if (counts_version.load() == 8) {
    // Before the counter board is set up every count reads 65535, which is no movement.
    if (ENC_CONTROL_FD.load() < 0) return;
    ENCODERglobal8(enc_new_L, enc_new_R);
  } else if (!readBoardCounts()) {
    return;  // the board did not answer: skip this update, the main flow re-initialises
  }
  if (set_flag.load() != 0) takeHandedInPose();
  if (VWActive.load() != 0 && !speed_loop_off.load()) {
    speedLoop();
  } else {
    v = 0.0f;
    w = 0.0f;
  }
  const int64_t moved = std::llabs(static_cast<int64_t>(enc_new_L) - dr_old_L.load()) +
                        std::llabs(static_cast<int64_t>(enc_new_R) - dr_old_R.load());
  if (moved <= DR_LIMIT.load()) return;  // the movement accumulates until it is worth a step
  updatePose();
  checkManoeuvre();
  dr_old_L = enc_new_L;
  dr_old_R = enc_new_R;
}
