#include "platform/hw/tick_signal.h"

#include <pthread.h>

#include <csignal>

namespace hw {

namespace {

sigset_t tickSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGALRM);
  return set;
}

// Runs on the main thread before main, hence before any tick or PWM thread can exist, so
// every thread started later (ours or not) inherits the block. The units that start threads
// call blockTickSignal, which keeps this unit linked into every program that needs it.
[[maybe_unused]] const bool kBlockedAtLoad = [] {
  blockTickSignal();
  return true;
}();

}  // namespace

void blockTickSignal() {
  sigset_t set = tickSignalSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool tickSignalBlocked() {
  sigset_t current;
  sigemptyset(&current);
  pthread_sigmask(SIG_BLOCK, nullptr, &current);
  return sigismember(&current, SIGALRM) == 1;
}

}  // namespace hw
