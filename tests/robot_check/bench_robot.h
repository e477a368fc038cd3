// A simulated robot for the bring-up check, installed behind the platform calls of this
// process as the simulator installs one for the control program: the robot's figures, its
// faults (parts removed) and its wiring (parts swapped) as a test asks. It stands at the
// closed end of a corridor three cells long, centred, facing the end wall: the set-up the
// calibration asks for. It never settles on the grid, as a real robot does not.
//
// The robot layer keeps its state for the whole process, so one robot a process: each test
// runs in a process of its own (gtest_discover_tests).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sim/devices/back_doors.h"
#include "sim/world/maze.h"
#include "sim/world/robot_params.h"
#include "sim/world/robot_profile.h"
#include "sim/world/robot_world.h"

namespace bench {

struct BenchSpec {
  int io_version = 8;
  // The calibrated robot whose description file the kit holds; `change` may alter the body
  // without the file, as a builder's robot differs from the figures written down.
  std::string profile = "ideal";  // a shipped family, taken for io_version
  std::function<void(sim::RobotParams&)> change;
  sim::NoiseParams noise;           // none unless a test asks
  std::vector<std::string> faults;  // maze-sim --fault specs
  std::function<void(sim::HarnessBackDoor&)> miswire;
  // Facing the corridor's closed end by default.
  sim::Side heading = sim::Side::South;
  bool description_file = true;
  bool board_listed = true;  // usbSearch lists the IO board
  // A stop signal raised when simulated time reaches it; below 0, none.
  int stop_signal = 0;
  double stop_signal_at_s = -1.0;
  // Standard error gets the body's net duties as "motors at the signal: LEFT RIGHT" when the
  // signal is raised, and "motors at the end: LEFT RIGHT" at the process's end, after the
  // layer's own exit hook.
  bool say_motors_at_exit = false;
};

class BenchRobot {
 public:
  // Builds and installs the robot, and points the robot layer at its kit. Lives until the
  // process's last exit handler: the layer's own exit hook still stops the motors through it.
  static BenchRobot& install(const BenchSpec& spec);

  virtual ~BenchRobot() = default;
  virtual const sim::RobotWorld& world() = 0;
  virtual double simulatedSeconds() = 0;
};

}  // namespace bench
