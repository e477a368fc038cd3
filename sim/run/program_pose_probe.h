// The one probe of the program from the simulator: the odometry pose the program's drive
// controller keeps, for the trace. Everything else the simulator learns of the program comes
// through the platform calls, as on the robot.
#pragma once

#include <optional>

namespace sim {

// Millimetres along the start heading and to its left, degrees counter-clockwise.
struct ProgramPose {
  int x_mm = 0;
  int y_mm = 0;
  int heading_deg = 0;
};

// The pose, or nothing before the drive controller has started.
std::optional<ProgramPose> programPose();

}  // namespace sim
