// Paced runs, for watching: sleeps so that simulated time runs a set factor faster than
// wall time. Only the wall clock waits; what is simulated stays the same.
#pragma once

#include <time.h>

#include <cstdint>

namespace sim {

class Pacer {
 public:
  // Simulated time runs `factor` (positive) times wall time from now on.
  explicit Pacer(double factor);

  // Waits until wall time has caught up with simulated time `t_ns`.
  void pace(int64_t t_ns);

 private:
  double factor_;
  timespec wall_start_{};
};

}  // namespace sim
