#include "sim/world/robot_profile.h"

namespace sim {

const char* profileName(RobotProfile p) {
  return p == RobotProfile::Ideal ? "ideal" : "realistic";
}

std::optional<RobotProfile> profileFromName(const std::string& name) {
  if (name == "ideal") return RobotProfile::Ideal;
  if (name == "realistic") return RobotProfile::Realistic;
  return std::nullopt;
}

}  // namespace sim
