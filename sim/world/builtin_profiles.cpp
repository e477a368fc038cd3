/*
 * Searches and lists the embedded profiles by walking builtinProfiles() in its order; names must
 * match exactly, and an unknown one gives nullopt.
 */
#include "sim/world/builtin_profiles.h"

namespace sim {

std::optional<std::string_view> builtinProfileText(std::string_view name) {
  for (const BuiltinProfile& p : builtinProfiles()) {
    if (p.name == name) return p.text;
  }
  return std::nullopt;
}

std::string builtinProfileList() {
  std::string list;
  for (const BuiltinProfile& p : builtinProfiles()) {
    // Skipped for the first name, so the list has no leading comma.
    if (!list.empty()) list += ", ";
    list += p.name;
  }
  return list;
}

}  // namespace sim
