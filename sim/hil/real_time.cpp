/*
 * Measures time as CLOCK_MONOTONIC less an origin stored at switch-on, adds that origin back to
 * get a sleep's absolute deadline, and masks signals for the length of a scope.
 */
#include "sim/hil/real_time.h"

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace sim::hil {

namespace {

std::atomic<int64_t> origin_ns{0};

int64_t monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

static_assert(sizeof(sigset_t) <= 128, "SignalsHeld keeps the mask in 128 bytes");

}  // namespace

void startRealTime() {
  origin_ns.store(monotonicNs());
}

int64_t realTimeNow() {
  return monotonicNs() - origin_ns.load(std::memory_order_relaxed);
}

int64_t realTimeOrigin() {
  return origin_ns.load();
}

void sleepUntilRealTime(int64_t t_ns) {
  const int64_t at = t_ns + origin_ns.load(std::memory_order_relaxed);
  const timespec deadline{static_cast<time_t>(at / 1'000'000'000),
                          static_cast<long>(at % 1'000'000'000)};
  // Because the deadline is absolute, a sleep cut short by a handler resumes without drift, and
  // one already past returns at once.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

SignalsHeld::SignalsHeld() {
  sigset_t all;
  sigfillset(&all);
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &all, &before);
  std::memcpy(saved_, &before, sizeof before);
}

SignalsHeld::~SignalsHeld() {
  sigset_t before;
  std::memcpy(&before, saved_, sizeof before);
  // Putting back the saved mask, not an empty one, keeps signals blocked when holds are nested.
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace sim::hil
