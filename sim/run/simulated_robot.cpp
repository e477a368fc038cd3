#include "sim/run/simulated_robot.h"

#include "sim/core/random_stream.h"
#include "sim/world/maze.h"
#include "sim/world/robot_choice.h"

namespace sim {

namespace {

// The reading noise of the robot's sensors: none on the ideal robot.
double rangeNoiseSd(RobotProfile profile) {
  return profile == RobotProfile::Ideal ? 0.0 : realisticNoise().range_sd_mm;
}

MachineConfig machineConfigFor(const RunConfig& config) {
  MachineConfig m;
  m.wiring = config.io_version == 7 ? Wiring::IoBoard : Wiring::DirectWired;
  m.seed = config.seed;
  m.tof.noise_sd_mm = rangeNoiseSd(config.robot);
  return m;
}

}  // namespace

SimulatedRobot::SimulatedRobot(const RunConfig& config)
    : params_(simulatedRobot(config.io_version, config.robot)),
      world_(config.maze, params_, config.robot, StartPose{config.start, config.heading},
             config.seed),
      machine_(world_, machineConfigFor(config)) {
  if (config.io_version != 7) return;
  board_path_ = config.io_board_path;
  board_wiring_ = std::make_unique<IoBoardWorld>(
      world_, rangeNoiseSd(config.robot), RandomStream(config.seed, Stream::BoardRangeNoise));
  board_ = std::make_unique<IoBoard>();
  board_->wire(*board_wiring_);
  machine_.attachSerialDevice(board_path_, *board_);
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
