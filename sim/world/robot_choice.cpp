#include "sim/world/robot_choice.h"

namespace sim {

RobotParams simulatedRobot(int io_version, RobotProfile profile) {
  if (io_version == 7) return ioBoardRobot();
  return directWiredRobot(profile == RobotProfile::Realistic ? 200 : 10);
}

}  // namespace sim
