#include "sim/run/status_publisher.h"

namespace sim {

void StatusPublisher::finish(int64_t t_ns) {
  publish(t_ns);
  status_.finished.store(1);
}

void StatusPublisher::publish(int64_t t_ns) {
  RunStatus& s = status_;
  s.sim_time_ns.store(static_cast<uint64_t>(t_ns));
  const auto& entered = world_.cellsEntered();
  for (; cells_published_ < entered.size(); ++cells_published_) {
    s.markVisited(entered[cells_published_]);
  }
  s.moves.store(static_cast<uint32_t>(world_.moves().size()));
  s.collisions.store(static_cast<uint32_t>(world_.collisions().size()));
  const Cell at = world_.cell();
  s.final_x.store(at.x);
  s.final_y.store(at.y);
  s.motor_left.store(world_.netDuty(Wheel::Left));
  s.motor_right.store(world_.netDuty(Wheel::Right));
}

}  // namespace sim
