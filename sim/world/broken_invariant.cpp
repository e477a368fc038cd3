#include "sim/world/broken_invariant.h"

#include <cstdio>
#include <cstdlib>

#include "sim/core/exit_status.h"

namespace sim {

void brokenInvariant(const std::string& what) {
  std::fflush(nullptr);
  std::fprintf(stderr, "maze-sim: internal fault: %s\n", what.c_str());
  std::fflush(stderr);
  // No exit handlers: the state they would read is what just proved broken.
  std::_Exit(kExitInternal);
}

}  // namespace sim
