// What a motor driver's input makes of a software-PWM line: the share of the last PWM period
// the line was high. The H-bridge switches the motor at the line's edges and the motor's own
// inertia averages them, so the world's motor model, which takes a duty, is fed this share.
#pragma once

#include <cstdint>
#include <deque>

namespace sim::hil {

class LineWaveform {
 public:
  // The line is at `level` from `t_ns` on. Edges come in time order; one stamped before the
  // last (two threads racing to set the line) counts from the last.
  void set(int64_t t_ns, int level);
  int level() const { return level_; }

  // The share of [t_ns - window_ns, t_ns] the line was high, in whole percent (rounded), for
  // a `t_ns` that never goes back. Edges older than the window are forgotten.
  int dutyPercent(int64_t t_ns, int64_t window_ns);

 private:
  struct Edge {
    int64_t t_ns;
    int level;
  };
  std::deque<Edge> edges_;  // inside the window, oldest first
  int level_ = 0;           // after the last edge
  int before_ = 0;          // before the oldest edge kept
};

}  // namespace sim::hil
