// Robot back-end of the time seam: clock reads, sleeps and the busy-wait loop. The 1 ms tick
// lives beside it, in its own unit.
#include <sys/time.h>

#include <cerrno>
#include <ctime>

#include "platform/clock.h"

// A 32-bit time of day wraps in January 2038; the build asks glibc for the 64-bit one.
static_assert(sizeof(time_t) >= 8, "time_t is 32-bit: build with -D_TIME_BITS=64");

int64_t clockMonotonicUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void clockSleepUs(int64_t us) {
  if (us <= 0) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  int64_t deadline_ns = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec + us * 1000;
  timespec deadline{static_cast<time_t>(deadline_ns / 1000000000),
                    static_cast<long>(deadline_ns % 1000000000)};
  // An absolute deadline: a signal that interrupts the sleep cannot shorten or stretch it.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

void clockTimeOfDay(int64_t& seconds, int32_t& microseconds) {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  seconds = tv.tv_sec;
  microseconds = static_cast<int32_t>(tv.tv_usec);
}

void clockBusyRounds(int64_t rounds) {
  // The flag lives in memory and every round is a real load and store, so the optimiser
  // cannot shorten the pause the callers rely on.
  volatile int flag = 0;
  for (int64_t i = 0; i < rounds; ++i) flag = flag == 0 ? 1 : 0;
}
