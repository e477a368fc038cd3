// Start-up of the control program on the simulated robot. Linked only into
// maze-sim-program: before the program's main runs, it builds the world, the simulated
// machine and, for the IO-board robot, the IO board from the launcher's run configuration,
// and installs the machine behind the platform calls. The program itself is unchanged.
//
// While the program runs it publishes its figures to the launcher's status block and writes
// the trace, every 10 ms of simulated time; the last figures go out at exit.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "robot/8-vomega.h"
#include "sim/core/clock_events.h"
#include "sim/core/exit_status.h"
#include "sim/core/gaussian_noise.h"
#include "sim/core/random_streams.h"
#include "sim/devices/io_board.h"
#include "sim/devices/io_board_world.h"
#include "sim/devices/machine.h"
#include "sim/run/fault_spec.h"
#include "sim/run/run_status.h"
#include "sim/run/sim_config.h"
#include "sim/run/trace_writer.h"
#include "sim/world/launcher_maze.h"
#include "sim/world/maze.h"
#include "sim/world/robot_choice.h"
#include "sim/world/robot_world.h"

namespace sim {
namespace {

constexpr int64_t kSamplePeriodNs = 10'000'000;  // one trace line and status update per 10 ms

Side sideOf(Compass c) {
  constexpr Side kSides[] = {Side::North, Side::East, Side::South, Side::West};
  return kSides[static_cast<int>(c)];
}

[[noreturn]] void failStart(const std::string& why) {
  std::fprintf(stderr, "maze-sim: the simulated robot cannot start: %s\n", why.c_str());
  std::fflush(nullptr);
  _exit(kExitInternal);
}

MachineConfig machineConfigFor(const RunConfig& config) {
  MachineConfig m;
  m.wiring = config.io_version == 7 ? Wiring::IoBoard : Wiring::DirectWired;
  m.seed = config.seed;
  m.tof.noise_sd_mm = config.robot == RobotProfile::Ideal ? 0.0 : realisticNoise().range_sd_mm;
  return m;
}

// The simulated robot and its bookkeeping, alive for the whole process.
class SimulatedRobot {
 public:
  explicit SimulatedRobot(RunConfig config)
      : config_(std::move(config)),
        params_(simulatedRobot(config_.io_version, config_.robot)),
        world_(mazeOf(config_.maze), params_, config_.robot,
               StartPose{{config_.start.x, config_.start.y}, sideOf(config_.heading)},
               config_.seed),
        machine_(world_, machineConfigFor(config_)) {
    std::string error;
    status_ = RunStatusMap::openFromEnvironment(&error);
    if (!status_) failStart(error);
    if (!config_.trace_path.empty()) {
      trace_ = std::make_unique<TraceWriter>(config_.trace_path);
      if (!trace_->ok()) failStart("cannot write the trace " + config_.trace_path);
    }
    if (config_.io_version == 7) connectIoBoard();
    scheduleFaults();
    VirtualClock& clock = machine_.clock();
    sampler_ = std::make_unique<PeriodicEvent>(clock.now(), kSamplePeriodNs,
                                               [this](int64_t t_ns) { sample(t_ns); });
    clock.addEvents(*sampler_, EventOrder::Observers);
    const auto cap_ns = static_cast<int64_t>(config_.max_sim_seconds * 1e9);
    time_cap_ = std::make_unique<OneShotEvent>(cap_ns, [this] { timeCapReached(); });
    clock.addEvents(*time_cap_, EventOrder::TimeCap);
    if (config_.signal_number != 0) {
      // Raised inside whatever seam call passes that time, so the program's handler runs
      // there, between two of its instructions, as a real signal would.
      const int signal_number = config_.signal_number;
      signal_ = std::make_unique<OneShotEvent>(
          static_cast<int64_t>(std::llround(config_.signal_at_seconds * 1e9)),
          [signal_number] { std::raise(signal_number); });
      clock.addEvents(*signal_, EventOrder::Deliveries);
    }
    clock_gettime(CLOCK_MONOTONIC, &wall_start_);
  }

  Machine& machine() { return machine_; }

  // The last figures, and the sign for the launcher that they are complete.
  void finish() {
    publish(machine_.clock().now());
    if (trace_) trace_->flush();
    status_->status().finished.store(1);
  }

 private:
  void connectIoBoard() {
    const double sd = config_.robot == RobotProfile::Ideal ? 0.0 : realisticNoise().range_sd_mm;
    board_wiring_ = std::make_unique<IoBoardWorld>(
        world_, sd,
        GaussianNoise(GaussianNoise::deriveSeed(config_.seed, stream::kBoardRangeNoise)));
    board_ = std::make_unique<IoBoard>();
    board_->wire(*board_wiring_);
    machine_.attachSerialDevice(config_.io_board_path, *board_);
  }

  // ---- Faults on request: each starts (and a gone board comes back) at its time ----
  struct ScheduledFault {
    Fault fault;
    uint64_t seed;
    bool started = false;
    bool ended = false;
  };

  void scheduleFaults() {
    for (size_t i = 0; i < config_.faults.size(); ++i) {
      std::string why;
      const std::optional<Fault> f = parseFault(config_.faults[i], &why);
      if (!f) failStart(why);
      faults_.push_back({*f, faultSeed(config_.seed, static_cast<int>(i))});
    }
    applyDueFaults(0);  // those from time 0 are in place before the program's first call
  }

  void applyDueFaults(int64_t t_ns) {
    const double t_s = static_cast<double>(t_ns) / 1e9;
    for (ScheduledFault& s : faults_) {
      if (!s.started && t_s >= s.fault.from_s) {
        s.started = true;
        startFault(s);
      }
      if (s.started && !s.ended && s.fault.until_s >= 0 && t_s >= s.fault.until_s) {
        s.ended = true;
        machine_.serial().setPresent(config_.io_board_path, true);
      }
    }
  }

  Pcf8574& expanderAt(int address) {
    if (address == kTofShutdownPortAddress) return machine_.tofShutdownPort();
    if (address == kCounterControlPortAddress) return machine_.counterControlPort();
    return machine_.counterDataPort();
  }

  void startFault(const ScheduledFault& s) {
    const Fault& f = s.fault;
    const Wheel wheel = f.wheel == 0 ? Wheel::Left : Wheel::Right;
    switch (f.kind) {
      case FaultKind::TofFail:
        machine_.tof(static_cast<RangeSensor>(f.sensor)).setAnswering(false);
        break;
      case FaultKind::TofTimeout:
        for (int i = 0; i < 4; ++i) {
          machine_.tof(static_cast<RangeSensor>(i))
              .setTimeoutRate(f.amount, RandomStream(GaussianNoise::deriveSeed(
                                                         s.seed, stream::kFaultTofSensor.first + i),
                                                     stream::kTofTimeout));
        }
        break;
      case FaultKind::Noise:
        for (int i = 0; i < 4; ++i) machine_.tof(static_cast<RangeSensor>(i)).setNoiseSd(f.amount);
        if (board_wiring_) board_wiring_->addReadingNoise(f.amount, GaussianNoise(s.seed));
        break;
      case FaultKind::I2cDead:
        expanderAt(f.address).setAnswering(false);
        break;
      case FaultKind::WheelStall:
        world_.setWheelStalled(wheel, true);
        break;
      case FaultKind::WheelSlip:
        world_.setWheelGround(wheel, 1.0 - f.amount);
        break;
      case FaultKind::BoardRefuse:
        board_->setProbeAnswer(ProbeAnswer::Refuse);
        break;
      case FaultKind::BoardSilent:
        board_->setProbeAnswer(ProbeAnswer::Silent);
        break;
      case FaultKind::BoardGarbage:
        board_->setGarbageRate(f.amount, RandomStream(s.seed, stream::kBoardGarbage));
        break;
      case FaultKind::BoardGone:
        machine_.serial().setPresent(config_.io_board_path, false);
        break;
    }
  }

  void sample(int64_t t_ns) {
    applyDueFaults(t_ns);
    publish(t_ns);
    if (trace_) trace_->write(traceSample(t_ns));
    if (config_.paced_factor > 0) pace(t_ns);
  }

  void publish(int64_t t_ns) {
    RunStatus& s = status_->status();
    s.sim_time_ns.store(static_cast<uint64_t>(t_ns));
    const auto& entered = world_.cellsEntered();
    for (; cells_published_ < entered.size(); ++cells_published_) {
      s.markVisited({entered[cells_published_].x, entered[cells_published_].y});
    }
    s.moves.store(static_cast<uint32_t>(world_.moves().size()));
    s.collisions.store(static_cast<uint32_t>(world_.collisions().size()));
    const Cell at = world_.cell();
    s.final_x.store(at.x);
    s.final_y.store(at.y);
    s.motor_left.store(world_.netDuty(Wheel::Left));
    s.motor_right.store(world_.netDuty(Wheel::Right));
  }

  TraceSample traceSample(int64_t t_ns) const {
    TraceSample s;
    s.time_ns = t_ns;
    const Pose pose = world_.pose();
    s.true_x_mm = pose.x_mm;
    s.true_y_mm = pose.y_mm;
    s.true_heading_deg = pose.heading_rad * 180.0 / M_PI;
    // The odometry as the program's drive controller keeps it (zero until it starts).
    if (VWInitialised.load() != 0) {
      s.odo_x_mm = rx.load();
      s.odo_y_mm = ry.load();
      s.odo_heading_deg = rphi.load();
    }
    s.motor_left = world_.netDuty(Wheel::Left);
    s.motor_right = world_.netDuty(Wheel::Right);
    s.front_mm = static_cast<int>(std::lround(world_.rangeMm(RangeSensor::Front)));
    s.left_mm = static_cast<int>(std::lround(world_.rangeMm(RangeSensor::Left)));
    s.right_mm = static_cast<int>(std::lround(world_.rangeMm(RangeSensor::Right)));
    return s;
  }

  // Sleeps so that simulated time runs paced_factor times wall time; what is simulated
  // stays the same.
  void pace(int64_t t_ns) {
    const auto wall_ns = static_cast<int64_t>(static_cast<double>(t_ns) / config_.paced_factor);
    timespec due = wall_start_;
    const int64_t total = static_cast<int64_t>(due.tv_nsec) + wall_ns;
    due.tv_sec += static_cast<time_t>(total / 1'000'000'000);
    due.tv_nsec = static_cast<long>(total % 1'000'000'000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) != 0) {
    }
  }

  [[noreturn]] void timeCapReached() {
    status_->status().abort_code.store(static_cast<uint32_t>(AbortCode::SimTimeCap));
    finish();
    std::fflush(nullptr);
    std::fprintf(stderr, "maze-sim: the run reached the simulated-time cap of %.0f s\n",
                 config_.max_sim_seconds);
    _exit(kExitTimeCap);
  }

  RunConfig config_;
  RobotParams params_;
  RobotWorld world_;
  Machine machine_;
  std::unique_ptr<IoBoardWorld> board_wiring_;
  std::unique_ptr<IoBoard> board_;
  std::unique_ptr<PeriodicEvent> sampler_;
  std::unique_ptr<OneShotEvent> time_cap_;
  std::unique_ptr<OneShotEvent> signal_;
  std::optional<RunStatusMap> status_;
  std::unique_ptr<TraceWriter> trace_;
  size_t cells_published_ = 0;
  std::vector<ScheduledFault> faults_;
  timespec wall_start_{};
};

SimulatedRobot* g_robot = nullptr;  // owned for the whole process; never destroyed

void finishAtExit() {
  if (g_robot != nullptr) g_robot->finish();
}

// Runs before main: the program's first platform call finds the machine in place.
const bool g_booted = [] {
  std::string error;
  std::optional<RunConfig> config = readRunConfigFromEnvironment(&error);
  if (!config) failStart(error);
  // Never destroyed: the program may still call the platform from its own exit handlers.
  g_robot = new SimulatedRobot(std::move(*config));
  installMachine(&g_robot->machine());
  std::atexit(finishAtExit);
  return true;
}();

}  // namespace
}  // namespace sim
