// Which calibrated robot the simulator builds for an IO version and a profile. The launcher
// writes its description file from it and the simulated machine builds its body from it,
// so the two always agree.
#pragma once

#include "sim/world/robot_params.h"
#include "sim/world/robot_profile.h"

namespace sim {

// IO version 8: the robot at the program's default 10 Hz control period for the ideal
// profile; for the realistic one, the robot whose owner raised the control rate to 200 Hz
// (at 10 Hz single turns scatter by several degrees). IO version 7: the IO-board robot.
RobotParams simulatedRobot(int io_version, RobotProfile profile);

}  // namespace sim
