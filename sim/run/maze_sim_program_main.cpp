// Start-up of the control program on the simulated robot. Linked only into
// maze-sim-program: before the program's main runs, it reads the launcher's run
// configuration, builds the simulated robot, installs its machine behind the platform calls
// and registers on the machine's clock what happens to the run in simulated time: the
// faults, the status and trace every 10 ms, the pacing, a stop signal and the time cap.
// The program itself is unchanged; the last figures go out at its exit.
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sim/core/clock_events.h"
#include "sim/core/exit_status.h"
#include "sim/core/expected.h"
#include "sim/run/fault_injector.h"
#include "sim/run/fault_spec.h"
#include "sim/run/pacing.h"
#include "sim/run/program_pose_probe.h"
#include "sim/run/run_status.h"
#include "sim/run/sim_config.h"
#include "sim/run/simulated_robot.h"
#include "sim/run/status_publisher.h"
#include "sim/run/trace_writer.h"

namespace sim {
namespace {

[[noreturn]] void failStart(const std::string& why) {
  std::fprintf(stderr, "maze-sim: the simulated robot cannot start: %s\n", why.c_str());
  std::fflush(nullptr);
  _exit(kExitInternal);
}

template <typename T>
T orFail(Expected<T> result) {
  if (!result) failStart(result.message());
  return std::move(*result);
}

// No trace when none was asked for.
Expected<std::unique_ptr<TraceWriter>> openTrace(const std::string& path) {
  if (path.empty()) return std::unique_ptr<TraceWriter>();
  return TraceWriter::open(path);
}

int64_t nanoseconds(double seconds) {
  return static_cast<int64_t>(std::llround(seconds * 1e9));
}

// The simulated robot and what happens to it in simulated time, alive for the whole process.
class ProgramRun {
 public:
  explicit ProgramRun(const RunConfig& config)
      : robot_(config),
        status_(orFail(RunStatusMap::openFromEnvironment())),
        publisher_(status_.status(), robot_.world(), programPose,
                   orFail(openTrace(config.trace_path)), config.trace_path),
        faults_(orFail(FaultInjector::create(config.faults, config.seed, robot_.faultTargets()))),
        max_sim_seconds_(config.max_sim_seconds) {
    VirtualClock& clock = robot_.machine().clock();
    faults_->arm(clock);
    events_.push_back(std::make_unique<PeriodicEvent>(clock.now(), StatusPublisher::kPeriodNs,
                                                      [this](int64_t t) { publisher_.sample(t); }));
    clock.addEvents(*events_.back(), EventOrder::Observers);
    if (config.paced_factor > 0) {
      pacer_ = std::make_unique<Pacer>(config.paced_factor);
      events_.push_back(std::make_unique<PeriodicEvent>(clock.now(), StatusPublisher::kPeriodNs,
                                                        [this](int64_t t) { pacer_->pace(t); }));
      clock.addEvents(*events_.back(), EventOrder::Pacing);
    }
    events_.push_back(std::make_unique<OneShotEvent>(nanoseconds(config.max_sim_seconds),
                                                     [this] { timeCapReached(); }));
    clock.addEvents(*events_.back(), EventOrder::TimeCap);
    if (config.signal_number != 0) {
      // Raised inside whatever seam call passes that time, so the program's handler runs
      // there, between two of its instructions, as a real signal would.
      const int signal_number = config.signal_number;
      events_.push_back(std::make_unique<OneShotEvent>(
          nanoseconds(config.signal_at_seconds), [signal_number] { std::raise(signal_number); }));
      clock.addEvents(*events_.back(), EventOrder::Deliveries);
    }
  }

  Machine& machine() { return robot_.machine(); }

  // The robot stands switched on until the program starts: the world and every timed event
  // go on meanwhile.
  void delayStart(double seconds) {
    if (seconds > 0) robot_.machine().clock().advanceTo(nanoseconds(seconds));
  }

  void finish() { publisher_.finish(robot_.machine().clock().now()); }

 private:
  [[noreturn]] void timeCapReached() {
    status_.status().abort_code.store(static_cast<uint32_t>(AbortCode::SimTimeCap));
    finish();
    std::fflush(nullptr);
    std::fprintf(stderr, "maze-sim: the run reached the simulated-time cap of %.0f s\n",
                 max_sim_seconds_);
    _exit(kExitTimeCap);
  }

  SimulatedRobot robot_;
  RunStatusMap status_;
  StatusPublisher publisher_;
  std::unique_ptr<FaultInjector> faults_;
  std::unique_ptr<Pacer> pacer_;
  std::vector<std::unique_ptr<TimedEvents>> events_;
  double max_sim_seconds_;
};

ProgramRun* g_run = nullptr;  // owned for the whole process; never destroyed

void finishAtExit() {
  if (g_run != nullptr) g_run->finish();
}

// Runs before main: the program's first platform call finds the machine in place.
const bool g_booted = [] {
  const RunConfig config = orFail(readRunConfigFromEnvironment());
  // Never destroyed: the program may still call the platform from its own exit handlers.
  g_run = new ProgramRun(config);
  installMachine(&g_run->machine());
  std::atexit(finishAtExit);
  g_run->delayStart(config.start_delay_s);
  return true;
}();

}  // namespace
}  // namespace sim
