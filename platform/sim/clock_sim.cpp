// Simulator back-end of the time seam: every read, sleep and busy-wait moves the virtual
// clock of the installed machine, and the 1 ms tick is delivered by it.
#include "platform/clock.h"

#include <cmath>

#include "sim/devices/machine.h"

namespace {
constexpr int64_t kNsPerUs = 1000;

sim::VirtualClock& virtualClock() {
  return sim::machine().clock();
}
}  // namespace

// Reads and holds change nothing, so a poll loop made of them can be skipped ahead.
int64_t clockMonotonicUs() {
  sim::VirtualClock& c = virtualClock();
  c.chargeNeutral(sim::machine().timing().min_call_ns);
  return c.now() / kNsPerUs;
}

void clockSleepUs(int64_t us) {
  sim::VirtualClock& c = virtualClock();
  if (us <= 0) {
    c.charge(sim::machine().timing().min_call_ns);
    return;
  }
  c.advanceTo(c.now() + us * kNsPerUs + sim::machine().timing().sleep_wake_latency_ns);
}

void clockTimeOfDay(int64_t& seconds, int32_t& microseconds) {
  sim::VirtualClock& c = virtualClock();
  c.chargeNeutral(sim::machine().timing().min_call_ns);
  int64_t us = c.now() / kNsPerUs;
  seconds = sim::machine().config().epoch_start_s + us / 1'000'000;
  microseconds = static_cast<int32_t>(us % 1'000'000);
}

void clockBusyRounds(int64_t rounds) {
  const sim::MachineTiming& timing = sim::machine().timing();
  virtualClock().charge(rounds > 0
                            ? std::llround(static_cast<double>(rounds) * timing.busy_round_ns)
                            : timing.min_call_ns);
}

void clockTickStart(TickHandler handler) {
  sim::VirtualClock& c = virtualClock();
  c.charge(sim::machine().timing().syscall_ns);
  if (handler) {
    c.startTick([handler](int elapsed) { handler(elapsed); });
  } else {
    c.startTick({});
  }
}

// A hold is a lock on the robot: it costs a little, as every seam call does. The cost comes
// before taking the hold and after giving it back, so ticks due meanwhile run outside it.
void clockTickHold() {
  virtualClock().chargeNeutral(sim::machine().timing().min_call_ns);
  virtualClock().hold();
}
void clockTickRelease() {
  virtualClock().release();
  virtualClock().chargeNeutral(sim::machine().timing().min_call_ns);
}
bool clockTickHeld() {
  virtualClock().chargeNeutral(sim::machine().timing().min_call_ns);
  return virtualClock().held();
}
bool clockInTick() {
  virtualClock().chargeNeutral(sim::machine().timing().min_call_ns);
  return virtualClock().inTick();
}
