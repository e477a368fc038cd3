// The hardware description file of the simulated robot, as the launcher writes it into its
// kit directory. The figures stand for the simulated body; they must agree with its model.
#pragma once

#include <string>

#include "sim/world/robot_profile.h"

namespace sim {

// The simulated IO board as the USB search tool names it, and the device path that leads
// to it in the simulated machine.
inline constexpr const char* kSimBoardName = "MazeSimIO";
inline constexpr const char* kSimBoardPath = "/dev/ttySIM0";

// For the robot's own IO version; the figures come from its profile.
std::string robotDescription(const RobotProfile& robot);

// The USB search tool's output for the simulated board: one line in the shape the serial
// link looks for (the name as a whole word, a separator, a label, a colon, the path).
std::string usbSearchLine(const std::string& board_name, const std::string& board_path);

}  // namespace sim
