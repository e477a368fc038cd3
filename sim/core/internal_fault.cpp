/*
 * Flushes every output stream before reporting, because _exit would drop whatever stdio still has
 * buffered.
 */
#include "sim/core/internal_fault.h"

#include <unistd.h>

#include <cstdio>

#include "sim/core/exit_status.h"

namespace sim {

void internalFault(const std::string& what) {
  std::fflush(nullptr);
  std::fprintf(stderr, "sim: internal fault: %s\n", what.c_str());
  std::fflush(stderr);
  _exit(kExitInternal);
}

}  // namespace sim
