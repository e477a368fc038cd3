/*
 * Hooks into the virtual clock so that each millisecond the PWM duties become pulses on the
 * counter board. The travel and fraction sums outlive the hook, so installing a new rate carries
 * on from them.
 */
#include "fake_world.h"

#include <mutex>

#include "fake_clock.h"
#include "fake_i2c.h"
#include "fake_pwm.h"

namespace fake {

namespace {

double travel[2] = {0.0, 0.0};
double fraction[2] = {0.0, 0.0};

}  // namespace

void countPulsesFromPwm(double pulses_per_ms_at_full) {
  clock().every_ms = [pulses_per_ms_at_full] {
    const int forward[2] = {1, 4};
    const int backward[2] = {2, 3};
    for (int wheel = 0; wheel < 2; ++wheel) {
      const int drive = pwm().dutyOf(forward[wheel]) - pwm().dutyOf(backward[wheel]);
      const double pulses = (drive < 0 ? -drive : drive) / 100.0 * pulses_per_ms_at_full;
      travel[wheel] += drive < 0 ? -pulses : pulses;
      fraction[wheel] += pulses;
      // Part pulses carry over: at 1.5 a millisecond the counter gains 1, then 2.
      const int whole = static_cast<int>(fraction[wheel]);
      fraction[wheel] -= whole;
      std::lock_guard lock(bus().mutex);
      uint16_t& count = wheel == 0 ? bus().counter.count_a : bus().counter.count_b;
      count = static_cast<uint16_t>(count + whole);
    }
  };
}

double wheelTravel(int wheel) {
  return travel[wheel];
}

}  // namespace fake
