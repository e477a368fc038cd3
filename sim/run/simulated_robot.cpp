#include "sim/run/simulated_robot.h"

#include "sim/core/random_stream.h"
#include "sim/world/maze.h"
#include "sim/world/robot_choice.h"

namespace sim {

namespace {

// The profile's own spread and noise: none on the ideal robot.
NoiseParams profileNoise(RobotProfile profile) {
  return profile == RobotProfile::Ideal ? NoiseParams{} : realisticNoise();
}

MachineConfig machineConfigFor(const RunConfig& config, const NoiseParams& noise) {
  MachineConfig m;
  m.wiring = config.io_version == 7 ? Wiring::IoBoard : Wiring::DirectWired;
  m.seed = config.seed;
  m.tof.noise_sd_mm = noise.range_sd_mm;
  return m;
}

}  // namespace

SimulatedRobot::SimulatedRobot(const RunConfig& config, bool tapped_steps)
    : SimulatedRobot(config, simulatedRobot(config.io_version, config.robot),
                     profileNoise(config.robot), tapped_steps) {}

SimulatedRobot::SimulatedRobot(const RunConfig& config, const RobotParams& params,
                               const NoiseParams& noise, bool tapped_steps)
    : params_(params),
      world_(config.maze, params_, config.robot, StartPose{config.start, config.heading},
             config.seed, noise),
      harness_(world_),
      tap_(harness_, world_),
      machine_(tapped_steps ? static_cast<Physics&>(tap_) : world_, tap_,
               machineConfigFor(config, noise)) {
  if (config.io_version != 7) return;
  board_path_ = config.io_board_path;
  board_wiring_ = std::make_unique<IoBoardWorld>(
      tap_, noise.range_sd_mm, RandomStream(config.seed, Stream::BoardRangeNoise));
  board_ = std::make_unique<IoBoard>();
  board_->wire(*board_wiring_);
  machine_.attachSerialDevice(board_path_, *board_);
}

std::optional<int> SimulatedRobot::lastReading(RangeSensor sensor) const {
  if (board_wiring_) return board_wiring_->lastReading(static_cast<int>(sensor) + 1);
  return machine_.tof(sensor).lastRangingMm();
}

FaultTargets SimulatedRobot::faultTargets() {
  FaultTargets t;
  for (RangeSensor s :
       {RangeSensor::Front, RangeSensor::Left, RangeSensor::Right, RangeSensor::Back}) {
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
