// Two small kinds of event for the clock: an action at every multiple of a period (the
// trace sampler, the pacing) and an action once at a time (a stop signal, the time cap).
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "sim/core/virtual_clock.h"

namespace sim {

class PeriodicEvent : public TimedEvents {
 public:
  using Action = std::function<void(int64_t t_ns)>;

  // First at the multiple of `period_ns` (positive) after `now_ns`.
  PeriodicEvent(int64_t now_ns, int64_t period_ns, Action action)
      : period_ns_(period_ns),
        next_ns_((now_ns / period_ns + 1) * period_ns),
        action_(std::move(action)) {}

  int64_t nextEventNs() const override { return next_ns_; }
  void runEvents(int64_t t_ns) override {
    while (next_ns_ <= t_ns) {
      const int64_t at = next_ns_;
      next_ns_ += period_ns_;
      action_(at);
    }
  }

 private:
  int64_t period_ns_;
  int64_t next_ns_;
  Action action_;
};

class OneShotEvent : public TimedEvents {
 public:
  using Action = std::function<void()>;

  OneShotEvent(int64_t at_ns, Action action) : at_ns_(at_ns), action_(std::move(action)) {}

  int64_t nextEventNs() const override { return done_ ? -1 : at_ns_; }
  void runEvents(int64_t t_ns) override {
    if (done_ || t_ns < at_ns_) return;
    done_ = true;  // before the action, which may not return
    action_();
  }

 private:
  int64_t at_ns_;
  bool done_ = false;
  Action action_;
};

}  // namespace sim
