#include "sim/launcher/robot_description.h"

#include <cstdio>

#include "sim/core/physics.h"
#include "sim/world/robot_choice.h"

namespace sim {

namespace {

// The drive controller's gains in thousandths. The maze program drives the motors itself
// and never activates the controller, so only its period, threshold and debug switch
// matter: they decide how often the counts and the pose are refreshed. Those come with the
// calibrated robot (sim/world/robot_params.h says how each was found).
constexpr int kGainP = 100, kGainI = 20, kGainD = 1, kGainX = 20;

void appendLine(std::string& out, const std::string& line) {
  out += line;
  out += '\n';
}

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
                "side_ahead=%g",
                robot.cell_pitch_mm, robot.wall_thickness_mm, face - front.forward_mm,
                face - left.left_mm, face + right.left_mm, left.forward_mm);
  return line;
}

}  // namespace

std::string robotDescription(int io_version, RobotProfile profile, bool corrected_drive) {
  const RobotParams robot = simulatedRobot(io_version, profile);
  std::string out;
  appendLine(out, std::string("# Simulated maze robot, ") + profileName(profile) +
                      " profile, IO version " + std::to_string(io_version));
  if (io_version == 7) appendLine(out, std::string("USB 1 ") + kSimBoardName);
  appendLine(out, "MOTOR 1 MLIN");
  appendLine(out, "MOTOR 2 MLIN");
  // Front, left, right, back.
  for (int n = 1; n <= 4; ++n) appendLine(out, "PSD " + std::to_string(n) + " PLIN");
  appendLine(out, "ENCODER 1 " + std::to_string(robot.ticks_per_metre));
  appendLine(out, "ENCODER 2 " + std::to_string(robot.ticks_per_metre));
  appendLine(out, "DRIVE " + std::to_string(robot.wheel_dist_mm) + " 0 0 0");
  appendLine(out, "VOMEGA " + std::to_string(kGainP) + " " + std::to_string(kGainI) + " " +
                      std::to_string(kGainD) + " " + std::to_string(kGainX) + " " +
                      std::to_string(robot.control_hz) + " " + std::to_string(robot.dr_limit) +
                      " 0");
  if (corrected_drive) appendLine(out, motionLine(robot));
  // Motor speed table: 101 values, so a speed indexes its own percentage.
  appendLine(out, "TABLE MLIN");
  for (int row = 0; row < 101; row += 10) {
    std::string line;
    for (int v = row; v < row + 10 && v <= 100; ++v) line += std::to_string(v) + " ";
    line.pop_back();
    appendLine(out, line);
  }
  appendLine(out, "END");
  // Sensor table: 64 steps over the raw range 0..4095, each step its own lower bound.
  appendLine(out, "TABLE PLIN");
  for (int row = 0; row < 64; row += 8) {
    std::string line;
    for (int v = row; v < row + 8; ++v) line += std::to_string(v * 64) + " ";
    line.pop_back();
    appendLine(out, line);
  }
  appendLine(out, "END");
  return out;
}

std::string usbSearchLine(const std::string& board_name, const std::string& board_path) {
  return board_name + " simulated-board:" + board_path + "\n";
}

}  // namespace sim
