// The timer service: sixteen slots of periodic functions, run from the platform's 1 ms tick
// (platform/clock.h) off signal context. A slot with period p runs whenever the global tick
// count crosses a multiple of p, so its phase follows the count, not the moment of attach.
#include "robot/timer.h"

#include <cstdio>

#include "platform/clock.h"
#include "robot/safe_stop.h"

// Slot tables: written by attach and detach in the main flow, read by the tick. Attach
// stores the function before the period and detach clears the period before the function,
// so the tick never finds a live slot without a function.
std::atomic<TimerFnc> _functions[TIMSlots] = {};
std::atomic<int32_t> _function_timer_scales[TIMSlots] = {};
std::atomic<int32_t> _timers_active{0};
// Written by the tick only.
std::atomic<int32_t> _clock_ticks{0};

namespace {

// Adds in unsigned arithmetic: the count wraps to negative after 2^31 ticks without
// signed overflow.
int32_t tickAfter(int32_t ticks, int64_t n) {
  return static_cast<int32_t>(static_cast<uint32_t>(ticks) + static_cast<uint32_t>(n));
}

// Whether a multiple of `period` lies in the ticks after `before` up to `before + elapsed`.
bool periodCrossed(int32_t before, int elapsed, int32_t period) {
  const int64_t p = period < 0 ? -static_cast<int64_t>(period) : period;
  // Across the wrap the counts are not one run of integers, but any 2p of them in at most
  // two runs hold a multiple.
  if (elapsed >= 2 * p) return true;
  for (int i = 1; i <= elapsed; ++i) {
    if (tickAfter(before, i) % p == 0) return true;
  }
  return false;
}

}  // namespace

void TIMCore_timer(int elapsed) {
  if (elapsed <= 0) return;
  const int32_t before = _clock_ticks.load();
  _clock_ticks = tickAfter(before, elapsed);
  for (int slot = 0; slot < TIMSlots; ++slot) {
    const int32_t period = _function_timer_scales[slot].load();
    if (period == 0 || !periodCrossed(before, elapsed, period)) continue;
    const TimerFnc fnc = _functions[slot].load();
    if (fnc != nullptr) fnc();
  }
}

int TIMInitialise_core_timer() {
  clockTickStart(TIMCore_timer);
  return 0;
}

int OSAttachTimer(int period, TimerFnc fnc) {
  if (_timers_active.load() == 0) TIMInitialise_core_timer();
  for (int slot = 0; slot < TIMSlots; ++slot) {
    if (_function_timer_scales[slot].load() != 0) continue;
    _functions[slot] = fnc;
    _function_timer_scales[slot] = period;
    ++_timers_active;
    return slot + 1;
  }
  return TIMTableFull;
}

int OSDetachTimer(int handle) {
  if (handle < 1 || handle > TIMSlots) return 0;
  _function_timer_scales[handle - 1] = 0;
  _functions[handle - 1] = nullptr;
  --_timers_active;
  return 0;
}

int OSWait(int n) {
  SAFECheck();
  // The round count in 64 bits: n x 40000 overflows 32 bits above 53687, and a wrapped
  // count would cut a long wait short.
  const int64_t rounds = static_cast<int64_t>(n) * 40000;
  if (rounds > 0) clockBusyRounds(rounds);
  SAFECheck();  // a stop signal during the wait is taken at once
  return 0;
}

int OSGetTime(int& hours, int& minutes, int& seconds, int& milliseconds) {
  int64_t epoch_seconds = 0;
  int32_t microseconds = 0;
  clockTimeOfDay(epoch_seconds, microseconds);
  const int day_seconds = static_cast<int>(epoch_seconds % 86400);
  hours = day_seconds / 3600;
  minutes = day_seconds % 3600 / 60;
  seconds = day_seconds % 60;
  milliseconds = microseconds / 1000;
  return 0;
}

int OSShowTime() {
  int hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
  OSGetTime(hours, minutes, seconds, milliseconds);
  printf("%d : %d : %d  + %d\n", hours, minutes, seconds, milliseconds);
  return 0;
}

int OSGetCount() {
  return _clock_ticks.load();
}

void TIMHold() {
  clockTickHold();
}
void TIMRelease() {
  clockTickRelease();
}
