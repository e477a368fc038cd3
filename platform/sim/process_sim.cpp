// Simulator back-end of the process seam: the command runs for real (the kit directory's
// usbSearch names the simulated board), and the simulated clock moves by what the robot
// spends starting the shell and the tool, a wait in which the tick goes on.
#include <cstdio>

#include "platform/process.h"
#include "sim/devices/machine.h"

FILE* processOpen(const char* command) {
  return ::popen(command, "r");
}

int processClose(FILE* pipe) {
  const int status = ::pclose(pipe);
  sim::VirtualClock& clock = sim::machine().clock();
  clock.advanceTo(clock.now() + sim::machine().timing().process_run_ns);
  return status;
}
