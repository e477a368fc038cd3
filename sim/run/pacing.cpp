#include "sim/run/pacing.h"

#include <algorithm>
#include <cerrno>

namespace sim {

namespace {
// A wait longer than this is a factor no one watches by; it stays well inside what the
// wall clock's nanoseconds can count.
constexpr double kLongestWaitNs = 1e18;
}  // namespace

Pacer::Pacer(double factor) : factor_(factor) {
  clock_gettime(CLOCK_MONOTONIC, &wall_start_);
}

void Pacer::pace(int64_t t_ns) {
  const auto wall_ns =
      static_cast<int64_t>(std::min(static_cast<double>(t_ns) / factor_, kLongestWaitNs));
  timespec due = wall_start_;
  const int64_t total = static_cast<int64_t>(due.tv_nsec) + wall_ns;
  due.tv_sec += static_cast<time_t>(total / 1'000'000'000);
  due.tv_nsec = static_cast<long>(total % 1'000'000'000);
  // Only a signal cuts the sleep short; any other error would repeat for ever.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
  }
}

}  // namespace sim
