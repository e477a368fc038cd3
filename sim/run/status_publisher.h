// What the simulated robot tells the outside while it runs: its figures in the launcher's
// status block, and a trace line, every 10 ms of simulated time; the last figures at the
// end. It only looks: nothing it does changes the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "sim/run/program_pose_probe.h"
#include "sim/run/run_status.h"
#include "sim/run/trace_writer.h"
#include "sim/world/robot_world.h"

namespace sim {

class StatusPublisher {
 public:
  static constexpr int64_t kPeriodNs = 10'000'000;

  using PoseProbe = std::function<std::optional<ProgramPose>()>;

  // `trace` (at `trace_path`) may be null: no trace asked for. `probe` reads the program's
  // own pose.
  StatusPublisher(RunStatus& status, const RobotWorld& world, PoseProbe probe,
                  std::unique_ptr<TraceWriter> trace, std::string trace_path);

  // One period's figures and trace line.
  void sample(int64_t t_ns);
  // The last figures, and the sign for the launcher that they are complete. A trace that
  // could not be written in full is said on standard error.
  void finish(int64_t t_ns);

 private:
  void publish(int64_t t_ns);
  TraceSample traceSample(int64_t t_ns) const;

  RunStatus& status_;
  const RobotWorld& world_;
  PoseProbe probe_;
  std::unique_ptr<TraceWriter> trace_;
  std::string trace_path_;
  bool trace_failure_said_ = false;
  size_t cells_published_ = 0;
};

}  // namespace sim
