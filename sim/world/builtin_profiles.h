// The robot profiles shipped in sim/world/profiles, built into the library (see
// embed_profiles.cmake), so a maze-sim copied anywhere runs them without a data folder.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sim {

struct BuiltinProfile {
  std::string_view name;  // the file's name without ".robot"
  std::string_view text;
};

// In the order of their names.
std::span<const BuiltinProfile> builtinProfiles();

std::optional<std::string_view> builtinProfileText(std::string_view name);

// "ideal-io7, ideal-io8, ...", for messages.
std::string builtinProfileList();

}  // namespace sim
