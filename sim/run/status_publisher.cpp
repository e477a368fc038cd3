#include "sim/run/status_publisher.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>

namespace sim {

StatusPublisher::StatusPublisher(RunStatus& status, const RobotWorld& world, PoseProbe probe,
                                 std::unique_ptr<TraceWriter> trace, std::string trace_path)
    : status_(status),
      world_(world),
      probe_(std::move(probe)),
      trace_(std::move(trace)),
      trace_path_(std::move(trace_path)) {}

void StatusPublisher::sample(int64_t t_ns) {
  publish(t_ns);
  if (trace_) trace_->write(traceSample(t_ns));
}

void StatusPublisher::finish(int64_t t_ns) {
  publish(t_ns);
  if (trace_) {
    trace_->flush();
    if (!trace_->ok() && !trace_failure_said_) {
      trace_failure_said_ = true;
      status_.trace_lost.store(1);
      std::fprintf(stderr, "maze-sim: the trace %s could not be written in full\n",
                   trace_path_.c_str());
    }
  }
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

TraceSample StatusPublisher::traceSample(int64_t t_ns) const {
  TraceSample s;
  s.time_ns = t_ns;
  const Pose pose = world_.pose();
  s.true_x_mm = pose.x_mm;
  s.true_y_mm = pose.y_mm;
  s.true_heading_deg = pose.heading_rad * 180.0 / std::numbers::pi;
  // Zero until the program's drive controller starts.
  if (const std::optional<ProgramPose> odo = probe_()) {
    s.odo_x_mm = odo->x_mm;
    s.odo_y_mm = odo->y_mm;
    s.odo_heading_deg = odo->heading_deg;
  }
  s.motor_left = world_.netDuty(Wheel::Left);
  s.motor_right = world_.netDuty(Wheel::Right);
  s.front_mm = static_cast<int>(std::lround(world_.rangeMm(RangeSensor::Front)));
  s.left_mm = static_cast<int>(std::lround(world_.rangeMm(RangeSensor::Left)));
  s.right_mm = static_cast<int>(std::lround(world_.rangeMm(RangeSensor::Right)));
  return s;
}

}  // namespace sim
