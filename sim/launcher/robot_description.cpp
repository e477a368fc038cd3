#include "sim/launcher/robot_description.h"

#include "sim/core/internal_fault.h"
#include "sim/launcher/embedded_descriptions.h"
#include "sim/world/robot_choice.h"

namespace sim {

std::string robotDescription(int io_version, RobotProfile profile) {
  const RobotParams robot = simulatedRobot(io_version, profile);
  const char* text = embeddedDescription(robot.description_file);
  if (text == nullptr) {
    internalFault(std::string("the build holds no description file ") + robot.description_file);
  }
  return text;
}

std::string usbSearchLine(const std::string& board_name, const std::string& board_path) {
  return board_name + " simulated-board:" + board_path + "\n";
}

}  // namespace sim
