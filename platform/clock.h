// The time seam: every clock read, sleep, busy-wait and the 1 ms tick of the robot layer
// comes through here. On the robot these are the POSIX calls; in the simulator they move
// the virtual clock.
#pragma once

#include <cstdint>

// Monotonic time since an arbitrary origin.
int64_t clockMonotonicUs();

// Sleeps until `us` microseconds after the call, whatever interrupts it.
void clockSleepUs(int64_t us);

// Time of day as gettimeofday gives it: seconds and microseconds since the epoch.
void clockTimeOfDay(int64_t& seconds, int32_t& microseconds);

// Busy-waits `rounds` rounds of a loop the optimiser cannot remove (the robot), or charges
// their time (the simulator).
void clockBusyRounds(int64_t rounds);

// ---- The 1 ms tick ----------------------------------------------------------------------
// The tick handler runs off signal context, one call at a time, never nested.
// `elapsed` is the number of ticks that fell due since the previous call: 1 normally, more
// when ticks were held back by clockTickHold (they are counted, not lost). Ticks that fall
// due while the handler itself runs are merged away, as a blocked SIGALRM would merge them.
using TickHandler = void (*)(int elapsed);

// Installs the handler and (re)arms the tick: the first tick comes 1 ms after the call and
// one every 1 ms after that. Calling it again restarts the 1 ms phase.
void clockTickStart(TickHandler handler);

// While held, no tick handler starts; ticks that fall due wait for the matching release.
// Holds nest. Inside the tick handler both calls do nothing.
void clockTickHold();
void clockTickRelease();

// True while the calling thread holds the tick (outside the handler).
bool clockTickHeld();

// True while the calling thread is running the tick handler.
bool clockInTick();
