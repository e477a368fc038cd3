#include "sim/launcher/robot_description.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "sim/core/internal_fault.h"
#include "sim/core/physics.h"
#include "sim/launcher/embedded_descriptions.h"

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

// The numbers after a line's keyword, up to the first that is not one.
std::vector<int> numbersAfter(const std::string& line, size_t keyword_length) {
  std::istringstream in(line.substr(keyword_length));
  std::vector<int> numbers;
  for (int v; in >> v;) numbers.push_back(v);
  return numbers;
}

}  // namespace

std::string robotDescription(const RobotProfile& profile, bool corrected_drive) {
  const RobotParams& robot = profile.params;
  const char* text = embeddedDescription(robot.description_file);
  // The launcher checks a profile's file before it runs anything.
  if (text == nullptr) {
    internalFault("the build holds no description file " + robot.description_file);
  }
  if (!corrected_drive) return text;
  return withMotionLine(text, motionLine(robot));
}

Expected<void> checkDescriptionFile(const RobotProfile& robot) {
  if (embeddedDescription(robot.params.description_file) != nullptr) return {};
  return Error{robot.name + ": description.file " + robot.params.description_file +
               " is not a file of descriptions/ in this build"};
}

DescriptionFigures descriptionFigures(std::string_view text) {
  DescriptionFigures f;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ENCODER ", 0) == 0 && f.ticks_per_metre == 0) {
      const std::vector<int> n = numbersAfter(line, 8);
      if (n.size() >= 2) f.ticks_per_metre = n[1];
    } else if (line.rfind("DRIVE ", 0) == 0) {
      const std::vector<int> n = numbersAfter(line, 6);
      if (!n.empty()) f.wheel_dist_mm = n[0];
    } else if (line.rfind("VOMEGA ", 0) == 0) {
      const std::vector<int> n = numbersAfter(line, 7);
      if (n.size() >= 6) {
        f.control_hz = n[4];
        f.dr_limit = n[5];
      }
    }
  }
  return f;
}

std::string usbSearchLine(const std::string& board_name, const std::string& board_path) {
  return board_name + " simulated-board:" + board_path + "\n";
}

}  // namespace sim
