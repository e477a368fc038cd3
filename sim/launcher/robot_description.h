// The hardware description file of the simulated robot, as the launcher writes it into its
// kit directory: the file of descriptions/ that its calibrated robot names, whose figures
// must agree with the body's model.
#pragma once

#include <string>

#include "sim/world/robot_profile.h"

namespace sim {

// The simulated IO board as the USB search tool names it, and the device path that leads
// to it in the simulated machine.
inline constexpr const char* kSimBoardName = "MazeSimIO";
inline constexpr const char* kSimBoardPath = "/dev/ttySIM0";

// The file of the robot simulatedRobot(io_version, profile) builds. With `corrected_drive`
// the file carries a MOTION line with the robot's cell pitch and the places of its sensors,
// which switches the program's corrected drive on.
std::string robotDescription(int io_version, RobotProfile profile, bool corrected_drive = false);

// The USB search tool's output for the simulated board: one line in the shape the serial
// link looks for (the name as a whole word, a separator, a label, a colon, the path).
std::string usbSearchLine(const std::string& board_name, const std::string& board_path);

}  // namespace sim
