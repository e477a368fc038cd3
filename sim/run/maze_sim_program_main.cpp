// Start-up of the control program on the simulated robot. Linked only into
// maze-sim-program: before the program's main runs, it reads the launcher's run
// configuration, builds the run (the simulated robot and what happens to it in simulated
// time) and installs its machine behind the platform calls. The program itself is unchanged;
// the last figures go out at its exit.
#include <csignal>
#include <cstdlib>

#include "sim/run/program_pose_probe.h"
#include "sim/run/program_run.h"
#include "sim/run/sim_config.h"

namespace sim {
namespace {

ProgramRun* g_run = nullptr;  // owned for the whole process; never destroyed

// Registered before main, so it runs last, after the program's own exit handlers (which may
// still drive the machine), when its globals may already be destroyed.
void finishAtExit() {
  if (g_run != nullptr) g_run->finish("program-ended", false);
}

// Registered from inside main, so it runs before the program's globals are destroyed.
void lastLookAtExit() {
  if (g_run != nullptr) g_run->lastLookAtProgram();
}

// Runs before main: the program's first platform call finds the machine in place.
const bool g_booted = [] {
  Expected<RunConfig> config = readRunConfigFromEnvironment();
  if (!config) failRunStart(config.message());
  ProgramLinks links;
  links.probe = &linkedProgram();
  // Raised inside whatever seam call passes that time, so the program's handler runs there,
  // between two of its instructions, as a real signal would.
  links.raise_signal = [](int signal_number) { std::raise(signal_number); };
  // The program reaches the hardware only from its main: an exit handler registered then
  // runs before the program's globals are destroyed.
  links.heard = [] { std::atexit(lastLookAtExit); };
  // Never destroyed: the program may still call the platform from its own exit handlers.
  g_run = new ProgramRun(*config, std::move(links));
  installMachine(&g_run->machine());
  std::atexit(finishAtExit);
  g_run->delayStart(config->start_delay_s);
  return true;
}();

}  // namespace
}  // namespace sim
