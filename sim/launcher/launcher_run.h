// A whole maze-sim run after its command line: the maze, the kit directory, the program as a
// child, and at the end the picture, the summary and the status line.
#pragma once

#include <string>

#include "sim/launcher/launcher_options.h"
#include "sim/launcher/program_session.h"

namespace sim {

// Runs the program at `program_path` as the options say; returns the exit status.
int runMazeSim(const LaunchOptions& options, const std::string& program_path, const SessionIo& io);

// Ends a run that could not start for a usage error: the message, the summary if one is
// named, the status line. Returns the usage exit status.
int finishUsageError(const std::string& message, const std::string& summary_path,
                     const SessionIo& io);

}  // namespace sim
