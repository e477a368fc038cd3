// What the simulated robot tells the launcher while it runs: its figures in the launcher's
// status block every 10 ms of simulated time (the phases' times are the caller's to set),
// and the last figures at the end. It only looks: nothing it does changes the run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/run/run_status.h"
#include "sim/world/robot_world.h"

namespace sim {

class StatusPublisher {
 public:
  static constexpr int64_t kPeriodNs = 10'000'000;

  StatusPublisher(RunStatus& status, const RobotWorld& world) : status_(status), world_(world) {}

  // One period's figures.
  void sample(int64_t t_ns) { publish(t_ns); }
  // The last figures, and the sign for the launcher that they are complete.
  void finish(int64_t t_ns);

 private:
  void publish(int64_t t_ns);

  RunStatus& status_;
  const RobotWorld& world_;
  size_t cells_published_ = 0;
  size_t contacts_published_ = 0;
};

}  // namespace sim
