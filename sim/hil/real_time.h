// The emulated robot's clock: the wall clock (CLOCK_MONOTONIC) from the moment the robot was
// switched on, which is when the preload library started in the robot binary's process. The
// world, the devices and the line record all read it; reading it is async-signal-safe.
#pragma once

#include <cstdint>

namespace sim::hil {

// Switches the robot on: its time is 0 from now. Once, before any other call.
void startRealTime();
// Nanoseconds since the robot was switched on.
int64_t realTimeNow();
// CLOCK_MONOTONIC at the switch-on, for a reader of the line record in another process.
int64_t realTimeOrigin();
// Sleeps until the robot's time `t_ns`, whatever signal handlers run meanwhile.
void sleepUntilRealTime(int64_t t_ns);

// Blocks every signal in the calling thread while it lives: a section that holds the world
// still is not entered again by a signal handler on the same thread (the handler would wait
// for itself), as a system call finishes before the handler runs.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  unsigned char saved_[128];  // the thread's mask before (a sigset_t)
};

}  // namespace sim::hil
