// The robot binary, the executable built for the robot back-end, started on the emulated
// kernel devices: its own loader runs it with the devices' library loaded first
// (`ld.so --preload LIB BINARY ARGS`). The library is named to the loader rather than put in
// LD_PRELOAD, so nothing the program starts (the shell popen runs for usbSearch) inherits it,
// and under qemu-user no loader of the host is asked to load a library of the target.
#pragma once

#include <string>
#include <vector>

#include "sim/core/expected.h"
#include "sim/launcher/child_process.h"

namespace sim {

// The library's file name; maze-sim looks for it beside itself.
inline constexpr const char* kRobotBinaryLibrary = "libmaze-hil.so";
// Where, in the kit directory, the emulated IO board's terminal is linked; usbSearch names it.
inline constexpr const char* kRobotBinaryBoardLink = "ttyMazeHIL";

// The loader an executable names (its ELF interpreter). An error says why there is none: not
// a file, not an ELF executable, statically linked.
Expected<std::string> programInterpreter(const std::string& path);

// The child that runs `binary` with `args` on the devices of `library`. `env` is what the
// devices are told (the kit, the configuration, the status block and their own settings);
// the binary's canonical path is added to it, so the library serves that program alone.
Expected<ChildSpec> robotBinaryChild(const std::string& binary, const std::string& library,
                                     const std::vector<std::string>& args,
                                     std::vector<std::pair<std::string, std::string>> env);

}  // namespace sim
