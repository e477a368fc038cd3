// The end of a run on a fault of the simulator itself (a broken invariant, two parts wired
// to one address): one line on standard error and the internal-fault status, at once, with
// no exit handlers, since those may call back into the broken simulator.
#pragma once

#include <string>

namespace sim {

[[noreturn]] void internalFault(const std::string& what);

}  // namespace sim
