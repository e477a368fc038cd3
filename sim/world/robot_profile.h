// The simulated robot's profile: exact sensors that settle on the grid, or the full noise.
#pragma once

#include <optional>
#include <string>

namespace sim {

enum class RobotProfile { Ideal, Realistic };

const char* profileName(RobotProfile p);
std::optional<RobotProfile> profileFromName(const std::string& name);

}  // namespace sim
