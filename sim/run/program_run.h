// The simulated robot of a run configuration and what happens to it in time: the faults, the
// status and trace every 10 ms, the pacing, a stop signal and the time cap, all registered on
// the machine's clock; the trace's recorder also hears the hardware and the faults as they
// happen. Whoever drives the clock (the program's own seam calls in the simulator, the wall
// clock for the robot binary on emulated devices) gets the same run around it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/core/clock_events.h"
#include "sim/run/fault_injector.h"
#include "sim/run/pacing.h"
#include "sim/run/program_pose_probe.h"
#include "sim/run/run_recorder.h"
#include "sim/run/run_status.h"
#include "sim/run/sim_config.h"
#include "sim/run/simulated_robot.h"
#include "sim/run/status_publisher.h"

namespace sim {

// How the run reaches the program it serves.
struct ProgramLinks {
  // What the trace sees of the program's own state; `program_seen` false when that is
  // nothing (the probe then gives its defaults and the trace follows the body alone).
  const ProgramProbe* probe = nullptr;
  bool program_seen = true;
  // Delivers the configuration's stop signal to the program.
  std::function<void(int signal_number)> raise_signal;
  // Told once, at the program's first motor command or sensor reading.
  std::function<void()> heard;
};

// Ends the process with kExitInternal: "the simulated robot cannot start: WHY".
[[noreturn]] void failRunStart(const std::string& why);

class ProgramRun {
 public:
  // Ends the process with kExitInternal and a message when the configuration's status block,
  // trace or faults cannot be had.
  ProgramRun(const RunConfig& config, ProgramLinks links);
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  SimulatedRobot& robot() { return robot_; }
  Machine& machine() { return robot_.machine(); }
  RunStatus& status() { return status_.status(); }

  // The program's state for the last time, while it is sure to be alive.
  void lastLookAtProgram() { recorder_.lastLookAtProgram(robot_.machine().clock().now()); }

  // The last figures and trace rows; `why` ends the trace. `program_alive`: the program's
  // state may still be read.
  void finish(const std::string& why, bool program_alive);

  // The robot stands switched on until the program starts: the world and every timed event
  // go on meanwhile.
  void delayStart(double seconds);

 private:
  void sample(int64_t t_ns);
  [[noreturn]] void timeCapReached();

  SimulatedRobot robot_;
  RunStatusMap status_;
  StatusPublisher publisher_;
  RunRecorder recorder_;
  std::string trace_path_;
  std::unique_ptr<FaultInjector> faults_;
  std::unique_ptr<Pacer> pacer_;
  std::vector<std::unique_ptr<TimedEvents>> events_;
  double max_sim_seconds_;
  bool finished_ = false;
};

}  // namespace sim
