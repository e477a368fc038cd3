/*
 * Builds a simulated robot from the world outwards: the harness works on the world, the tap on
 * both, and the machine's devices on the tap. An IO-board robot then gets a board, wired through
 * the same tap. Whether that board exists later decides where a reading comes from and which fault
 * targets are filled.
 */
#include "sim/run/simulated_robot.h"

#include "sim/core/random_stream.h"
#include "sim/world/maze.h"

namespace sim {

namespace {

// Only version 7 selects the IO board; any other number gives direct wiring.
MachineConfig machineConfigFor(const RunConfig& config) {
  MachineConfig m;
  m.wiring = config.io_version == 7 ? Wiring::IoBoard : Wiring::DirectWired;
  m.seed = config.seed;
  m.tof.noise_sd_mm = config.robot.noise.range_sd_mm;
  m.timing.busy_round_ns = config.robot.busy_round_ns;
  return m;
}

}  // namespace

// Each member takes references to ones declared before it, so the header's declaration order must
// stay.
SimulatedRobot::SimulatedRobot(const RunConfig& config, bool tapped_steps)
    : world_(config.maze, config.robot, StartPose{config.start, config.heading}, config.seed),
      harness_(world_),
      tap_(harness_, world_),
      machine_(tapped_steps ? static_cast<Physics&>(tap_) : world_, tap_,
               machineConfigFor(config)) {
  // The IO board's readings do not time out; a profile for it has no rate.
  if (const double rate = config.robot.noise.range_timeout_rate;
      rate > 0 && config.io_version == 8) {
    for (RangeSensor s :
         {RangeSensor::Front, RangeSensor::Left, RangeSensor::Right, RangeSensor::Back}) {
      // The sensor's number goes into its stream, so the four sensors do not share one sequence.
      machine_.tof(s).setTimeoutRate(
          rate, RandomStream(config.seed, Stream::TofTimeout, static_cast<uint64_t>(s)));
    }
  }
  if (config.io_version != 7) return;
  board_path_ = config.io_board_path;
  board_wiring_ = std::make_unique<IoBoardWorld>(
      tap_, config.robot.noise.range_sd_mm, RandomStream(config.seed, Stream::BoardRangeNoise));
  board_ = std::make_unique<IoBoard>();
  board_->wire(*board_wiring_);
  machine_.attachSerialDevice(board_path_, *board_);
}

std::optional<int> SimulatedRobot::lastReading(RangeSensor sensor) const {
  // The board's sensor numbers lie one above the enumerator's value.
  if (board_wiring_) return board_wiring_->lastReading(static_cast<int>(sensor) + 1);
  return machine_.tof(sensor).lastRangingMm();
}

FaultTargets SimulatedRobot::faultTargets() {
  FaultTargets t;
  for (RangeSensor s :
       {RangeSensor::Front, RangeSensor::Left, RangeSensor::Right, RangeSensor::Back}) {
    // The pointers lead into this robot, so the targets must not outlive it.
    t.rangers[static_cast<int>(s)] = &machine_.tof(s);
  }
  t.expanders = {{kTofShutdownPortAddress, &machine_.tofShutdownPort()},
                 {kCounterControlPortAddress, &machine_.counterControlPort()},
                 {kCounterDataPortAddress, &machine_.counterDataPort()}};
  t.wheels = &world_;
  if (board_) {
    t.board = board_.get();
    t.board_sensors = board_wiring_.get();
    t.line = &machine_.serial();
    t.board_path = board_path_;
  }
  return t;
}

}  // namespace sim
