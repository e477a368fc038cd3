// Which robot a run uses: a shipped profile by name, or a profile file. The launcher writes
// the description file from it and the simulated machine builds its body from it, so the
// two always agree.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "sim/core/expected.h"
#include "sim/world/robot_profile.h"

namespace sim {

// A profile file is a few kilobytes; anything far larger is not one.
inline constexpr size_t kMaxProfileFileBytes = 1 << 20;

// The robot `name` stands for: a shipped profile by its own name ("ideal-io7") or by its
// family ("ideal", completed with "-io" and `io_version`, 8 when none is asked); otherwise,
// and always for a name with a '/', a profile file's path. An IO version asked for must be
// the robot's own.
Expected<RobotProfile> chooseRobot(const std::string& name, std::optional<int> io_version);

// A shipped profile by name or family, for code that builds a simulated robot itself. One
// that does not read is a fault of the build: the process ends as an internal fault.
RobotProfile builtinRobot(const std::string& name, int io_version = 8);

}  // namespace sim
