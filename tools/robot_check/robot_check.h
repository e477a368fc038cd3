// The bring-up check as a whole: what robot-check runs, in order, and the table it fills.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/robot_check/check_table.h"

namespace robot_check {

struct CheckOptions {
  bool spin = false;
  bool calibrate = false;
  std::optional<int> cell_pitch_mm;  // for the calibration's one move
};

// The options, or a message for a wrong command line (empty for --help, `help` set).
struct ParsedOptions {
  std::optional<CheckOptions> options;
  bool help = false;
  std::string error;
};
ParsedOptions parseOptions(const std::vector<std::string>& args);
std::string usage();

// Runs every check the options ask for, on whichever robot the robot layer finds, and
// leaves both motors stopped.
CheckTable runRobotCheck(const CheckOptions& options);

}  // namespace robot_check
