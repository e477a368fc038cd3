// The direct-wired ideal robot on the bench: the program's own robot layer over the simulated
// machine, with the robot standing at the south end of a straight corridor one cell wide.
// The robot layer keeps its set-up in module state once per process, so a process holds at
// most one bench robot; cases that need a machine of their own run in a child process.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "sim/devices/machine.h"
#include "sim/devices/vl53l0x.h"
#include "sim/launcher/kit_directory.h"
#include "sim/world/robot_world.h"

namespace bench {

class CorridorRobot {
 public:
  // `tof` as the simulated chips take it; the reading noise is off, as on the ideal robot.
  explicit CorridorRobot(int length_cells, sim::Vl53l0xParams tof = {});
  ~CorridorRobot();
  CorridorRobot(const CorridorRobot&) = delete;
  CorridorRobot& operator=(const CorridorRobot&) = delete;

  sim::Machine& machine() { return machine_; }
  sim::RobotWorld& world() { return world_; }
  int64_t nowNs() { return machine_.clock().now(); }

 private:
  sim::KitDirectory kit_;
  sim::RobotWorld world_;
  sim::Machine machine_;
};

// Runs `job` in a child process with standard output and error silenced (the program's
// own lines would swamp the table) and hands back what it returned; nullopt when the child
// ended without a result (the program halted, say).
template <class Result, class Job>
std::optional<Result> runInChild(Job job);

namespace detail {
// Forks; in the child runs `job` writing `size` bytes of its result to the pipe. In the
// parent returns whether `size` bytes came back into `out`.
bool forkAndCollect(void* out, size_t size, void (*job)(void* context, void* result),
                    void* context);
}  // namespace detail

template <class Result, class Job>
std::optional<Result> runInChild(Job job) {
  static_assert(std::is_trivially_copyable_v<Result>, "the result crosses a pipe");
  Result result{};
  auto trampoline = [](void* context, void* out) {
    *static_cast<Result*>(out) = (*static_cast<Job*>(context))();
  };
  if (!detail::forkAndCollect(&result, sizeof result, trampoline, &job)) return std::nullopt;
  return result;
}

}  // namespace bench
