// The simulated robot a run configuration describes: the world (maze, body, profile), the
// machine with its devices over it, the cables between them, and for the IO-board robot the
// board on its serial path, wired to the world. The devices reach the cables through a tap
// that tells a listener what the hardware does; the world's integration steps pass through
// it only when asked, since they come ten thousand times a simulated second. It hands out the
// back doors faults may use.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "sim/devices/harness.h"
#include "sim/devices/io_board.h"
#include "sim/devices/io_board_world.h"
#include "sim/devices/machine.h"
#include "sim/run/fault_injector.h"
#include "sim/run/physics_tap.h"
#include "sim/run/sim_config.h"
#include "sim/world/robot_world.h"

namespace sim {

class SimulatedRobot {
 public:
  // The robot of the configuration's profile (a robot with figures changed on purpose is a
  // profile with them changed). With `tapped_steps`, the listener hears every integration
  // step too.
  explicit SimulatedRobot(const RunConfig& config, bool tapped_steps = false);
  SimulatedRobot(const SimulatedRobot&) = delete;
  SimulatedRobot& operator=(const SimulatedRobot&) = delete;

  RobotWorld& world() { return world_; }
  const RobotWorld& world() const { return world_; }
  Machine& machine() { return machine_; }
  HarnessBackDoor& harness() { return harness_; }
  // The IO board at the far end of the serial line; null on the direct-wired robot.
  SerialDevice* board() { return board_.get(); }

  // Told of motor commands and sensor samples (and steps, when tapped) from now on.
  void listen(HardwareListener& listener) { tap_.attach(machine_.clock(), &listener); }
  // What a sensor gave at its last ranging (the chip's, or the IO board's reply).
  std::optional<int> lastReading(RangeSensor sensor) const;

  // Every part a fault may act on; the board's only on the IO-board robot.
  FaultTargets faultTargets();

 private:
  RobotWorld world_;
  Harness harness_;
  PhysicsTap tap_;
  Machine machine_;
  std::string board_path_;
  std::unique_ptr<IoBoardWorld> board_wiring_;
  std::unique_ptr<IoBoard> board_;
};

}  // namespace sim
