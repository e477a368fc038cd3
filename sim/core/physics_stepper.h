// The world's integration as events on the clock: the world is advanced to every multiple
// of a fixed step as time passes it, and only there, so its motion does not depend on how
// the program happens to slice time into seam calls.
#pragma once

#include <cstdint>

#include "sim/core/physics.h"
#include "sim/core/virtual_clock.h"

namespace sim {

class PhysicsStepper : public TimedEvents {
 public:
  // `step_ns` must be positive.
  PhysicsStepper(Physics& physics, int64_t step_ns) : physics_(physics), step_ns_(step_ns) {}

  int64_t nextEventNs() const override { return stepped_ns_ + step_ns_; }
  void runEvents(int64_t t_ns) override {
    while (stepped_ns_ + step_ns_ <= t_ns) {
      stepped_ns_ += step_ns_;
      physics_.advanceTo(stepped_ns_);
    }
  }

 private:
  Physics& physics_;
  int64_t step_ns_;
  int64_t stepped_ns_ = 0;  // the world's time
};

}  // namespace sim
