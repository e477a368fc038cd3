#include "sim/launcher/robot_description.h"

#include <cstdio>

#include "sim/core/internal_fault.h"
#include "sim/core/physics.h"
#include "sim/launcher/embedded_descriptions.h"
#include "sim/world/robot_choice.h"

namespace sim {

namespace {

// The corrected drive's figures of this robot and its maze: where the walls stand in each
// sensor's readings when the robot is centred in a cell.
std::string motionLine(const RobotParams& robot) {
  const double face = (robot.cell_pitch_mm - robot.wall_thickness_mm) / 2.0;
  const SensorMount& front = robot.sensors[static_cast<size_t>(RangeSensor::Front)];
  const SensorMount& left = robot.sensors[static_cast<size_t>(RangeSensor::Left)];
  const SensorMount& right = robot.sensors[static_cast<size_t>(RangeSensor::Right)];
  char line[200];
  std::snprintf(line, sizeof line,
                "MOTION pitch=%g wall=%g front_centre=%g left_centre=%g right_centre=%g "
                "side_ahead=%g\n",
                robot.cell_pitch_mm, robot.wall_thickness_mm, face - front.forward_mm,
                face - left.left_mm, face + right.left_mm, left.forward_mm);
  return line;
}

// Just after the drive controller's line, where a reader of the file looks for the drive.
std::string withMotionLine(std::string text, const std::string& line) {
  size_t at = text.rfind("\nVOMEGA");
  at = at == std::string::npos ? text.size() : text.find('\n', at + 1);
  if (at == std::string::npos) {
    text += '\n';
    at = text.size() - 1;
  }
  text.insert(at + 1, line);
  return text;
}

}  // namespace

std::string robotDescription(int io_version, RobotProfile profile, bool corrected_drive) {
  const RobotParams robot = simulatedRobot(io_version, profile);
  const char* text = embeddedDescription(robot.description_file);
  if (text == nullptr) {
    internalFault(std::string("the build holds no description file ") + robot.description_file);
  }
  if (!corrected_drive) return text;
  return withMotionLine(text, motionLine(robot));
}

std::string usbSearchLine(const std::string& board_name, const std::string& board_path) {
  return board_name + " simulated-board:" + board_path + "\n";
}

}  // namespace sim
