// The description files of the repository's descriptions/ folder, built into the launcher:
// the simulated robots read the very files the repository offers a robot's owner.
#pragma once

#include <string_view>

namespace sim {

// The text of the file of that name ("direct-wired.txt"), or null when the build holds none.
const char* embeddedDescription(std::string_view name);

}  // namespace sim
