// Start-up of the control program on the simulated robot. Linked only into
// maze-sim-program: before the program's main runs, it reads the launcher's run
// configuration, builds the simulated robot, installs its machine behind the platform calls
// and registers on the machine's clock what happens to the run in simulated time: the
// faults, the status and trace every 10 ms, the pacing, a stop signal and the time cap. The
// trace's recorder also hears the hardware and the faults as they happen.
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
#include "sim/run/run_recorder.h"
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

int64_t nanoseconds(double seconds) {
  return static_cast<int64_t>(std::llround(seconds * 1e9));
}

RunRecorder::Setup recorderSetup(const RunConfig& config) {
  RunRecorder::Setup setup;
  setup.start = config.start;
  setup.heading = config.heading;
  setup.sample_every_ns = int64_t{config.trace_every_ms} * 1'000'000;
  setup.start_detail =
      "maze=" + std::to_string(config.maze.width()) + "x" + std::to_string(config.maze.height()) +
      " start=" + std::to_string(config.start.x) + "," + std::to_string(config.start.y) +
      " heading=" + std::string(1, sideLetter(config.heading)) +
      " io=" + std::to_string(config.io_version) + " robot=" + config.robot.name +
      " seed=" + std::to_string(config.seed);
  // The maze's own pitch, so millimetres can be read as cells.
  char pitch[32];
  std::snprintf(pitch, sizeof pitch, " pitch_mm=%g", config.robot.params.cell_pitch_mm);
  setup.start_detail += pitch;
  return setup;
}

void lastLookAtExit();

// The simulated robot and what happens to it in simulated time, alive for the whole process.
class ProgramRun {
 public:
  explicit ProgramRun(const RunConfig& config)
      // Only a trace needs to hear the world's every step.
      : robot_(config, /*tapped_steps=*/!config.trace_path.empty()),
        status_(orFail(RunStatusMap::openFromEnvironment())),
        publisher_(status_.status(), robot_.world()),
        recorder_(
            robot_.world(), linkedProgram(),
            [this](RangeSensor s) { return robot_.lastReading(s); },
            config.trace_path.empty() ? nullptr : orFail(TraceWriter::open(config.trace_path)),
            recorderSetup(config)),
        trace_path_(config.trace_path),
        faults_(orFail(FaultInjector::create(config.faults, config.seed, robot_.faultTargets()))),
        max_sim_seconds_(config.max_sim_seconds) {
    VirtualClock& clock = robot_.machine().clock();
    recorder_.onPhase([this](RunPhase phase, int64_t t) {
      RunStatus& s = status_.status();
      (phase == RunPhase::Explore2 ? s.explore2_from_ns : s.route_from_ns)
          .store(static_cast<uint64_t>(t));
    });
    // The program reaches the hardware only from its main: an exit handler registered then
    // runs before the program's globals are destroyed.
    recorder_.onProgramHeard([] { std::atexit(lastLookAtExit); });
    robot_.listen(recorder_);
    recorder_.start(clock.now());
    faults_->observe(
        [this](const Fault& f, bool ended, int64_t t) { recorder_.faultChanged(f, ended, t); });
    faults_->arm(clock);
    events_.push_back(std::make_unique<PeriodicEvent>(clock.now(), StatusPublisher::kPeriodNs,
                                                      [this](int64_t t) { sample(t); }));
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
          nanoseconds(config.signal_at_seconds), [this, signal_number] {
            recorder_.signalRaised(signal_number, robot_.machine().clock().now());
            std::raise(signal_number);
          }));
      clock.addEvents(*events_.back(), EventOrder::Deliveries);
    }
  }

  Machine& machine() { return robot_.machine(); }

  void sample(int64_t t_ns) {
    publisher_.sample(t_ns);
    recorder_.sample(t_ns);
  }

  // The program's state for the last time, while it is sure to be alive.
  void lastLookAtProgram() { recorder_.lastLookAtProgram(robot_.machine().clock().now()); }

  // The last figures and trace rows; `why` ends the trace. `program_alive`: the program's
  // state may still be read.
  void finish(const std::string& why, bool program_alive) {
    if (finished_) return;
    finished_ = true;
    const int64_t now = robot_.machine().clock().now();
    if (program_alive) lastLookAtProgram();
    recorder_.finish(now, why);
    if (!recorder_.ok()) {
      status_.status().trace_lost.store(1);
      std::fprintf(stderr, "maze-sim: the trace %s could not be written in full\n",
                   trace_path_.c_str());
    }
    publisher_.finish(now);
  }

  // The robot stands switched on until the program starts: the world and every timed event
  // go on meanwhile.
  void delayStart(double seconds) {
    if (seconds > 0) robot_.machine().clock().advanceTo(nanoseconds(seconds));
  }

 private:
  [[noreturn]] void timeCapReached() {
    status_.status().abort_code.store(static_cast<uint32_t>(AbortCode::SimTimeCap));
    finish("sim-time-cap", true);
    std::fflush(nullptr);
    std::fprintf(stderr, "maze-sim: the run reached the simulated-time cap of %.0f s\n",
                 max_sim_seconds_);
    _exit(kExitTimeCap);
  }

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

ProgramRun* g_run = nullptr;  // owned for the whole process; never destroyed

// Registered before main, so it runs last, after the program's own exit handlers (which may
// still drive the machine), when its globals may already be destroyed.
void finishAtExit() {
  if (g_run != nullptr) g_run->finish("program-ended", false);
}

// Registered from inside main, so it runs before the program's globals are destroyed.
void lastLookAtExit() {
  if (g_run != nullptr) g_run->lastLookAtProgram();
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
