// A fault of the simulator itself, not of its input: code broke a precondition that every
// reader of outside input checks first (a maze size, a cell inside the maze, a start cell).
// Nothing is thrown across a room's boundary for it: the process ends as an internal fault
// (status 70) with one line on standard error that says what broke.
#pragma once

#include <string>

namespace sim {

[[noreturn]] void brokenInvariant(const std::string& what);

}  // namespace sim
