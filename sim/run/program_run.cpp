/*
 * Builds one run around a simulated robot and brings it to its end. The constructor joins robot,
 * status block, recorder and faults, then puts sampling, pacing, the time cap and the stop signal
 * on the robot's clock; from then on they run inside whatever call advances that clock. Each
 * sample goes to the publisher and the recorder, and the last figures go out through finish, which
 * acts only once.
 */
#include "sim/run/program_run.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <utility>

#include "sim/core/exit_status.h"
#include "sim/core/expected.h"
#include "sim/run/trace_writer.h"

namespace sim {

namespace {

template <typename T>
T orFail(Expected<T> result) {
  if (!result) failRunStart(result.message());
  return std::move(*result);
}

int64_t nanoseconds(double seconds) {
  return static_cast<int64_t>(std::llround(seconds * 1e9));
}

RunRecorder::Setup recorderSetup(const RunConfig& config, bool program_seen) {
  RunRecorder::Setup setup;
  setup.start = config.start;
  setup.heading = config.heading;
  // Widened before multiplying: in 32-bit arithmetic a period above 2147 ms would overflow.
  setup.sample_every_ns = int64_t{config.trace_every_ms} * 1'000'000;
  setup.program_seen = program_seen;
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

}  // namespace

// _exit runs no exit handlers or destructors, which could meet a half-built run; it does not flush
// stdio either, hence the fflush before it.
void failRunStart(const std::string& why) {
  std::fprintf(stderr, "maze-sim: the simulated robot cannot start: %s\n", why.c_str());
  std::fflush(nullptr);
  _exit(kExitInternal);
}

// Members initialise in the header's order, and this list relies on it: the robot first, because
// the publisher, recorder and faults take its world or targets, and the status block before its
// publisher. `links.probe` must not be null.
ProgramRun::ProgramRun(const RunConfig& config, ProgramLinks links)
    // Only a trace needs to hear the world's every step.
    : robot_(config, /*tapped_steps=*/!config.trace_path.empty()),
      status_(orFail(RunStatusMap::openFromEnvironment())),
      publisher_(status_.status(), robot_.world()),
      recorder_(
          robot_.world(), *links.probe, [this](RangeSensor s) { return robot_.lastReading(s); },
          config.trace_path.empty() ? nullptr : orFail(TraceWriter::open(config.trace_path)),
          recorderSetup(config, links.program_seen)),
      trace_path_(config.trace_path),
      faults_(orFail(FaultInjector::create(config.faults, config.seed, robot_.faultTargets()))),
      max_sim_seconds_(config.max_sim_seconds) {
  VirtualClock& clock = robot_.machine().clock();
  recorder_.onPhase([this](RunPhase phase, int64_t t) {
    RunStatus& s = status_.status();
    (phase == RunPhase::Explore2 ? s.explore2_from_ns : s.route_from_ns)
        .store(static_cast<uint64_t>(t));
  });
  if (links.heard) recorder_.onProgramHeard(std::move(links.heard));
  robot_.listen(recorder_);
  recorder_.start(clock.now());
  faults_->observe(
      [this](const Fault& f, bool ended, int64_t t) { recorder_.faultChanged(f, ended, t); });
  faults_->arm(clock);
  // The clock is given a reference to the event, so the vector holds pointers: when it grows, the
  // events themselves stay where they are.
  events_.push_back(std::make_unique<PeriodicEvent>(clock.now(), StatusPublisher::kPeriodNs,
                                                    [this](int64_t t) { sample(t); }));
  clock.addEvents(*events_.back(), EventOrder::Observers);
  if (config.paced_factor > 0) {
    // The wall clock starts counting here. With a factor of 2, the event at 10 s of simulated time
    // waits until 5 s of wall time have passed.
    pacer_ = std::make_unique<Pacer>(config.paced_factor);
    events_.push_back(std::make_unique<PeriodicEvent>(clock.now(), StatusPublisher::kPeriodNs,
                                                      [this](int64_t t) { pacer_->pace(t); }));
    clock.addEvents(*events_.back(), EventOrder::Pacing);
  }
  // Counted on the clock that delayStart advances: with a cap of 60 s and a start delay of 5 s,
  // the program has 55 s left.
  events_.push_back(std::make_unique<OneShotEvent>(nanoseconds(config.max_sim_seconds),
                                                   [this] { timeCapReached(); }));
  clock.addEvents(*events_.back(), EventOrder::TimeCap);
  if (config.signal_number != 0 && links.raise_signal) {
    const int signal_number = config.signal_number;
    events_.push_back(std::make_unique<OneShotEvent>(
        nanoseconds(config.signal_at_seconds),
        [this, signal_number, raise = std::move(links.raise_signal)] {
          // Recorded before the raise, because the program's handler runs inside it and may drive
          // the machine: its rows must follow this one.
          recorder_.signalRaised(signal_number, robot_.machine().clock().now());
          raise(signal_number);
        }));
    clock.addEvents(*events_.back(), EventOrder::Deliveries);
  }
}

void ProgramRun::sample(int64_t t_ns) {
  publisher_.sample(t_ns);
  recorder_.sample(t_ns);
}

void ProgramRun::finish(const std::string& why, bool program_alive) {
  if (finished_) return;
  finished_ = true;
  const int64_t now = robot_.machine().clock().now();
  // Must precede the recorder's finish, after which the recorder ignores further looks.
  if (program_alive) lastLookAtProgram();
  recorder_.finish(now, why);
  if (!recorder_.ok()) {
    // ok() is asked only after the recorder has flushed, so a failure in the last rows counts too.
    status_.status().trace_lost.store(1);
    std::fprintf(stderr, "maze-sim: the trace %s could not be written in full\n",
                 trace_path_.c_str());
  }
  publisher_.finish(now);
}

void ProgramRun::delayStart(double seconds) {
  if (seconds > 0) robot_.machine().clock().advanceTo(nanoseconds(seconds));
}

void ProgramRun::timeCapReached() {
  status_.status().abort_code.store(static_cast<uint32_t>(AbortCode::SimTimeCap));
  finish("sim-time-cap", true);
  // Pushes out the program's own buffered output, which _exit would drop.
  std::fflush(nullptr);
  std::fprintf(stderr, "maze-sim: the run reached the simulated-time cap of %.0f s\n",
               max_sim_seconds_);
  _exit(kExitTimeCap);
}

}  // namespace sim
