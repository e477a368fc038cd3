// Runs a shell command through the process seam and keeps its output.
#include "robot/command_runner.h"

#include <cstdio>
#include <cstring>

#include "platform/process.h"

namespace {

constexpr size_t kOutputCapacity = 2056;
char commandOutput[kOutputCapacity];

}  // namespace

char* OSExecute(const char* command) {
  commandOutput[0] = '\0';
  FILE* pipe = command != nullptr ? processOpen(command) : nullptr;
  if (pipe == nullptr) {
    std::snprintf(commandOutput, kOutputCapacity, "%s", "Failed to run the command");
    return commandOutput;
  }
  size_t used = 0;
  char chunk[512];
  size_t n;
  // Output beyond the buffer is read and dropped, so the command never blocks on a full pipe.
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
    size_t room = kOutputCapacity - 1 - used;
    size_t take = n < room ? n : room;
    std::memcpy(commandOutput + used, chunk, take);
    used += take;
  }
  processClose(pipe);
  commandOutput[used] = '\0';
  if (used > 0 && commandOutput[used - 1] == '\n') commandOutput[used - 1] = '\0';
  return commandOutput;
}
