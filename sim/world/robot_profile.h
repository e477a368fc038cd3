// A simulated robot as a whole: its figures, its spread and noise, whether it settles on the
// cell grid, and the IO version it is calibrated for. Profiles are text, one `key = value`
// per line with each figure's source in a comment beside it; docs/robot-profiles.md
// describes the format and every field.
#pragma once

#include <string>
#include <string_view>

#include "sim/core/expected.h"
#include "sim/world/robot_params.h"

namespace sim {

// Whether the body settles on the nearest cell centre and quarter heading whenever both
// motors have stopped and it has come to rest (the ideal robots), or never.
enum class Settle { OnGrid, Never };

struct RobotProfile {
  std::string name;
  int io_version = 8;
  Settle settle = Settle::Never;
  RobotParams params;
  NoiseParams noise;
  // One round of the program's busy wait on the robot's processor (OSWait(n) is n x 40000
  // rounds).
  double busy_round_ns = 0.0;

  bool operator==(const RobotProfile&) const = default;
};

// The profile a text holds. `where` names the text in messages, which read
// "WHERE:LINE: FIELD ..." and so name the field and the line. A text that names a built-in
// `base` starts from that profile's figures and may give any of them; one without a base
// must give every field but the few that have a default (the tyres' scales).
Expected<RobotProfile> parseRobotProfile(std::string_view text, const std::string& where);

// Every field of `profile` in the format (a field with a default only where it differs),
// one a line, each number in the fewest digits that read back to the same value:
// parseRobotProfile gives back `profile` exactly.
std::string robotProfileText(const RobotProfile& profile);

}  // namespace sim
