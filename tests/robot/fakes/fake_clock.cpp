/*
 * Time here is a number that advanceUs moves on; sleeps and busy loops go through it. Each
 * millisecond boundary crossed runs every_ms and then the tick handler, or adds to pending while a
 * hold is on, and the last release hands the pending ticks over in one call.
 */
#include "fake_clock.h"

namespace fake {

VirtualClock& clock() {
  static VirtualClock& c =
      *new VirtualClock;  // never destroyed: the layer's exit hook may still use it
  return c;
}

void deliverTicks(int elapsed) {
  VirtualClock& c = clock();
  if (c.handler == nullptr) return;
  c.in_tick = true;
  c.handler(elapsed);
  c.in_tick = false;
}

void advanceUs(int64_t us) {
  VirtualClock& c = clock();
  const int64_t target = c.now_us + (us > 0 ? us : 0);
  while (c.handler != nullptr && c.next_tick_us <= target) {
    c.now_us = c.next_tick_us;
    // The next boundary is set before the callbacks run, so a nested advanceUs inside them cannot
    // deliver this one twice.
    c.next_tick_us += 1000;
    if (c.every_ms) c.every_ms();
    if (c.in_tick) continue;  // a tick during the handler merges away
    if (c.hold_depth > 0) {
      ++c.pending;
    } else {
      deliverTicks(1);
    }
  }
  // A nested call may already have moved time past target, and it must not go back.
  if (target > c.now_us) c.now_us = target;
}

}  // namespace fake

int64_t clockMonotonicUs() {
  return fake::clock().now_us;
}

void clockSleepUs(int64_t us) {
  fake::advanceUs(us);
}

void clockTimeOfDay(int64_t& seconds, int32_t& microseconds) {
  seconds = fake::clock().tod_seconds;
  microseconds = fake::clock().tod_microseconds;
}

void clockBusyRounds(int64_t rounds) {
  fake::VirtualClock& c = fake::clock();
  c.busy_rounds += rounds;
  fake::advanceUs(rounds * c.ns_per_round / 1000);
}

void clockTickStart(TickHandler handler) {
  fake::VirtualClock& c = fake::clock();
  c.handler = handler;
  c.next_tick_us = c.now_us + 1000;
  ++c.starts;
}

void clockTickHold() {
  fake::VirtualClock& c = fake::clock();
  if (!c.in_tick) ++c.hold_depth;
}

void clockTickRelease() {
  fake::VirtualClock& c = fake::clock();
  if (c.in_tick || c.hold_depth == 0) return;
  if (--c.hold_depth == 0 && c.pending > 0) {
    const int due = c.pending;
    // Cleared before delivery; three ticks held back arrive as one call with elapsed 3.
    c.pending = 0;
    fake::deliverTicks(due);
  }
}

bool clockTickHeld() {
  return !fake::clock().in_tick && fake::clock().hold_depth > 0;
}

bool clockInTick() {
  return fake::clock().in_tick;
}
