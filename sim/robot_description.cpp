#include "sim/robot_description.h"

namespace sim {

namespace {

// Encoder clicks per metre: a quarter turn on the 90 mm wheel base moves each wheel
// pi / 4 * 90 = 70.7 mm, and 250 counted plus about 80 unseen counts make it, so
// 330 / 70.7 = 4.67 clicks per millimetre.
constexpr int kClicksPerMetre = 4670;
constexpr int kWheelBaseMm = 90;

// The drive controller's gains in thousandths. The maze program drives the motors itself
// and never activates the controller, so only its period, threshold and debug switch
// matter: they decide how often the counts and the pose are refreshed.
struct ControllerLine {
  int p, i, d, x;
  int f_control_hz;
  int dr_limit_ticks;
};
// The ideal robot keeps the program's defaults, the numbers its turn counts were set for.
constexpr ControllerLine kIdealController{100, 20, 1, 20, 10, 20};
// An owner would lower the dead-reckoning threshold for a finer pose; the period stays at
// 100 ms, where the turn counts were tuned.
constexpr ControllerLine kRealisticController{100, 20, 1, 20, 10, 4};

void appendLine(std::string& out, const std::string& line) {
  out += line;
  out += '\n';
}

}  // namespace

std::string robotDescription(int io_version, RobotProfile profile) {
  const ControllerLine& c =
      profile == RobotProfile::Ideal ? kIdealController : kRealisticController;
  std::string out;
  appendLine(out, std::string("# Simulated maze robot, ") + profileName(profile) +
                      " profile, IO version " + std::to_string(io_version));
  if (io_version == 7) appendLine(out, std::string("USB 1 ") + kSimBoardName);
  appendLine(out, "MOTOR 1 MLIN");
  appendLine(out, "MOTOR 2 MLIN");
  // Front, left, right, back.
  for (int n = 1; n <= 4; ++n) appendLine(out, "PSD " + std::to_string(n) + " PLIN");
  appendLine(out, "ENCODER 1 " + std::to_string(kClicksPerMetre));
  appendLine(out, "ENCODER 2 " + std::to_string(kClicksPerMetre));
  appendLine(out, "DRIVE " + std::to_string(kWheelBaseMm) + " 0 0 0");
  appendLine(out, "VOMEGA " + std::to_string(c.p) + " " + std::to_string(c.i) + " " +
                      std::to_string(c.d) + " " + std::to_string(c.x) + " " +
                      std::to_string(c.f_control_hz) + " " + std::to_string(c.dr_limit_ticks) +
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
