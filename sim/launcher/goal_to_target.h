// The goal a user names in the true maze and the target typed for the program, each
// through the program's frame. Pure functions.
#pragma once

#include <optional>

#include "sim/report/program_frame.h"

namespace sim {

// The coordinates to type for the true cell `goal`; nullopt when the goal lies outside the
// explored map (the program cannot be asked for it).
std::optional<TypedTarget> goalToTarget(const ProgramFrame& frame, Cell goal);

// The true cell the typed coordinates name; nullopt when they lie outside the explored map.
std::optional<Cell> targetToGoal(const ProgramFrame& frame, TypedTarget target);

}  // namespace sim
