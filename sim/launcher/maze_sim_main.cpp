// maze-sim: runs the control program, built for the simulated machine, on a simulated robot
// in a simulated maze.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "sim/core/exit_status.h"
#include "sim/launcher/launcher_options.h"
#include "sim/launcher/launcher_run.h"
#include "sim/launcher/robot_binary.h"
#include "sim/launcher/robot_description.h"

namespace {

// The program and the emulated devices' library sit beside the launcher in the build and
// in an install.
std::string besideUs(const char* name) {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return name;
  return (self.parent_path() / name).string();
}

}  // namespace

int main(int argc, char** argv) {
  const sim::SessionIo io;
  const sim::Expected<sim::CommandLine> cli = sim::parseCommandLine(argc, argv);
  if (!cli) {
    return sim::finishUsageError(cli.message() + " (see maze-sim --help)",
                                 sim::summaryPathOf(argc, argv), io);
  }
  if (cli->help) {
    std::fputs(cli->help->c_str(), stdout);
    return 0;
  }
  if (cli->print_description) {
    const sim::RunConfig& run = cli->options.run;
    std::fputs(sim::robotDescription(run.robot, cli->options.corrected_drive).c_str(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::fputs("maze-sim: the description file could not be written to standard output\n", stderr);
    return sim::kExitOutputLost;
  }
  sim::LaunchOptions options = cli->options;
  if (!options.robot_binary.empty() && options.robot_library.empty()) {
    options.robot_library = besideUs(sim::kRobotBinaryLibrary);
  }
  return sim::runMazeSim(options, besideUs("maze-sim-program"), io);
}
