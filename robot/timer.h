// The 1 ms timer service, its periodic functions and the busy-wait delay. The periodic
// functions run off signal context, from the platform's tick (platform/clock.h).
#pragma once

#include <atomic>
#include <cstdint>

using TimerFnc = void (*)();

constexpr int TIMSlots = 16;
// The handle OSAttachTimer gives when every slot is live.
constexpr int TIMTableFull = TIMSlots + 1;

// The slot tables: written by attach and detach in the main flow, read by the tick.
extern std::atomic<TimerFnc> _functions[TIMSlots];
extern std::atomic<int32_t> _function_timer_scales[TIMSlots];
extern std::atomic<int32_t> _timers_active;
extern std::atomic<int32_t> _clock_ticks;

// Attaches `fnc` to the first free slot, called whenever the tick count is a multiple of
// `period`. Returns the handle 1..16, or 17 when the table is full.
int OSAttachTimer(int period, TimerFnc fnc);
// Frees the slot of a handle 1..16; other handles do nothing. Always 0.
int OSDetachTimer(int handle);
// Busy-waits n x 40000 rounds.
int OSWait(int n);
// UTC time of day.
int OSGetTime(int& hours, int& minutes, int& seconds, int& milliseconds);
int OSShowTime();
int OSGetCount();

// Installs the tick handler and (re)arms the 1 ms tick.
int TIMInitialise_core_timer();
// One tick handler call: `elapsed` ticks fell due since the previous call.
void TIMCore_timer(int elapsed);

// While held no periodic function starts; ticks due meanwhile run at the release. Nests;
// does nothing inside a periodic function.
void TIMHold();
void TIMRelease();

// Holds the tick for a scope; release() ends the hold early.
class TIMHoldScope {
 public:
  TIMHoldScope() { TIMHold(); }
  ~TIMHoldScope() { release(); }
  TIMHoldScope(const TIMHoldScope&) = delete;
  TIMHoldScope& operator=(const TIMHoldScope&) = delete;
  void release() {
    if (held_) TIMRelease();
    held_ = false;
  }

 private:
  bool held_ = true;
};
