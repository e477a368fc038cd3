#include "tools/robot_check/motion.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/clock.h"
#include "robot/robot.h"

namespace robot_check {

namespace {

// Below every motor's dead band (a PWM pulse of 100 us in 10 ms), yet a direction.
constexpr int kDirectionDuty = 1;
// The time-of-flight chip's value for "no target in range".
constexpr int kOutOfRange = 8190;
constexpr int kSilentCounter = 65535;
// The IO board's counts are fresh at every read; still give a coasting wheel this long to
// show that it moves.
constexpr int64_t kMinRestGapUs = 100'000;
constexpr int64_t kPhasePollUs = 250;

}  // namespace

bool isDistance(int raw) {
  return raw >= 0 && raw < kOutOfRange;
}

bool isSilentCounter(int count) {
  return count == kSilentCounter || count == -kSilentCounter;
}

Motion::Motion() {
  VWInit();
  DEBUG = 0;
  const int hz = std::max(1, F_CONTROL.load());
  period_us_ = 1'000'000 / hz;
}

Motion::~Motion() {
  stop();
}

void Motion::drive(int left, int right) {
  MOTORDriveRaw(1, left);
  MOTORDriveRaw(2, right);
}

void Motion::stop() {
  drive(0, 0);
}

void Motion::pause(int64_t us) {
  clockSleepUs(us);
}

Counts Motion::counts() {
  const int left = ENCODERRead(1);
  const int right = ENCODERRead(2);
  return {left, right};
}

void Motion::resetCounts() {
  ENCODERReset(1);
  ENCODERReset(2);
}

void Motion::position(int& x, int& y) {
  int phi = 0;
  VWGetPosition(x, y, phi);
}

void Motion::presetDirections(int left_sign, int right_sign) {
  drive(left_sign * kDirectionDuty, right_sign * kDirectionDuty);
  pause(2 * period_us_ + 1000);
  stop();
}

void Motion::waitForPhase(double fraction) {
  // The period runs whenever the tick count is a multiple of its length in ticks.
  const int ticks = std::max(1, 1000 / std::max(1, F_CONTROL.load()));
  const int target = static_cast<int>(std::lround(fraction * ticks)) % ticks;
  const int64_t limit = clockMonotonicUs() + 2 * period_us_ + 2000;
  while (OSGetCount() % ticks != target && clockMonotonicUs() < limit) pause(kPhasePollUs);
}

bool Motion::settle(Counts& at_rest, int64_t limit_us) {
  stop();
  const int64_t gap = std::max(2 * period_us_, kMinRestGapUs);
  const int64_t start = clockMonotonicUs();
  Counts before = counts();
  while (clockMonotonicUs() - start < limit_us) {
    pause(gap);
    const Counts now = counts();
    if (now == before) {
      at_rest = now;
      return true;
    }
    before = now;
  }
  return false;
}

std::optional<double> Motion::reading(int sensor, int samples) {
  std::vector<int> good;
  for (int i = 0; i < samples; ++i) {
    const int raw = PSDGetRaw(sensor);
    if (isDistance(raw)) good.push_back(raw);
  }
  if (good.empty()) return std::nullopt;
  std::sort(good.begin(), good.end());
  const size_t mid = good.size() / 2;
  return good.size() % 2 == 1 ? good[mid] : (good[mid - 1] + good[mid]) / 2.0;
}

}  // namespace robot_check
