#include "sim/launcher/robot_description.h"

namespace sim {

namespace {

// The drive controller's gains in thousandths. The maze program drives the motors itself
// and never activates the controller, so only its period, threshold and debug switch
// matter: they decide how often the counts and the pose are refreshed. Those come with the
// robot's profile, which says how each was found.
constexpr int kGainP = 100, kGainI = 20, kGainD = 1, kGainX = 20;

void appendLine(std::string& out, const std::string& line) {
  out += line;
  out += '\n';
}

}  // namespace

std::string robotDescription(const RobotProfile& profile) {
  const RobotParams& robot = profile.params;
  const int io_version = profile.io_version;
  std::string out;
  appendLine(out, "# Simulated maze robot, " + profile.name + " profile, IO version " +
                      std::to_string(io_version));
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
