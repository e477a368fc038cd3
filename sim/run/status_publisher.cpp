/*
 * Copies the world's figures into the shared status block, where lists that only need their new
 * entries are followed by a counter kept from one call to the next.
 */
#include "sim/run/status_publisher.h"

#include <cmath>

namespace sim {

void StatusPublisher::finish(int64_t t_ns) {
  publish(t_ns);
  // Set after the last figures, so a reader that waits for it does not stop at the period before.
  status_.finished.store(1);
}

void StatusPublisher::publish(int64_t t_ns) {
  RunStatus& s = status_;
  s.sim_time_ns.store(static_cast<uint64_t>(t_ns));
  const auto& entered = world_.cellsEntered();
  // The counter survives the call, so a cell already marked is not gone through again.
  for (; cells_published_ < entered.size(); ++cells_published_) {
    s.markVisited(entered[cells_published_]);
  }
  s.moves.store(static_cast<uint32_t>(world_.moves().size()));
  const auto& collisions = world_.collisions();
  s.collisions.store(static_cast<uint32_t>(collisions.size()));
  // Contacts past kContactsKept are counted in the total above but their details are not kept.
  for (; contacts_published_ < collisions.size() &&
         contacts_published_ < static_cast<size_t>(RunStatus::kContactsKept);
       ++contacts_published_) {
    const Collision& c = collisions[contacts_published_];
    RunStatus::Contact& kept = s.contacts[contacts_published_];
    kept.x_mm.store(static_cast<int32_t>(std::lround(c.pose.x_mm)));
    kept.y_mm.store(static_cast<int32_t>(std::lround(c.pose.y_mm)));
    kept.cell_x.store(c.cell.x);
    kept.cell_y.store(c.cell.y);
    kept.t_ns.store(static_cast<uint64_t>(c.t_ns));
  }
  const Cell at = world_.cell();
  s.final_x.store(at.x);
  s.final_y.store(at.y);
  s.motor_left.store(world_.netDuty(Wheel::Left));
  s.motor_right.store(world_.netDuty(Wheel::Right));
}

}  // namespace sim
