// The hardware description file of the simulated robot, as the launcher writes it into its
// kit directory: the file of descriptions/ that its calibrated robot names, whose figures
// must agree with the body's model.
#pragma once

#include <string>
#include <string_view>

#include "sim/core/expected.h"
#include "sim/world/robot_profile.h"

namespace sim {

// The simulated IO board as the USB search tool names it, and the device path that leads
// to it in the simulated machine.
inline constexpr const char* kSimBoardName = "MazeSimIO";
inline constexpr const char* kSimBoardPath = "/dev/ttySIM0";

// The file the robot's profile names. With `corrected_drive` the file carries a MOTION line
// with the robot's cell pitch and the places of its sensors, which switches the program's
// corrected drive on.
std::string robotDescription(const RobotProfile& robot, bool corrected_drive = false);

// A profile whose description file the build does not hold cannot run: the message names
// the field and the files there are.
Expected<void> checkDescriptionFile(const RobotProfile& robot);

// What a description file tells the program about the body: the ENCODER lines' pulses per
// metre (the first), the DRIVE line's wheel distance, the VOMEGA line's control frequency
// and dead-reckoning threshold; 0 for what the file does not give.
struct DescriptionFigures {
  int ticks_per_metre = 0;
  int wheel_dist_mm = 0;
  int control_hz = 0;
  int dr_limit = 0;
};
DescriptionFigures descriptionFigures(std::string_view text);

// The USB search tool's output for the simulated board: one line in the shape the serial
// link looks for (the name as a whole word, a separator, a label, a colon, the path).
std::string usbSearchLine(const std::string& board_name, const std::string& board_path);

}  // namespace sim
