// IO back-end selection (the I2C probe, cached for the process), the IO board's version
// query, and the layer's small operating-system services.
#include "robot/system.h"

#include <cstdio>
#include <cstring>

#include "platform/wiringPiI2C.h"
#include "robot/serial.h"

// Owned here, written only by the main flow's first device call.
int OSInitialised = 0;
int OSVersionNUM = 0;

namespace {

constexpr int kProbeAddress = 77;  // 0x4D: answers only where the direct-wired boards sit
constexpr size_t kOutputCapacity = 2056;
char commandOutput[kOutputCapacity];

bool isVersionCharacter(char ch) {
  return (ch >= '0' && ch <= '9') || ch == '.';
}

}  // namespace

int OSVersionIO(char* text) {
  if (OSInitialised != 0) return OSVersionNUM;
  if (wiringPiI2CSetup(kProbeAddress) < 0) {
    OSVersionNUM = 7;
    OSVersionIO7(text);
  } else {
    OSVersionNUM = 8;
    if (text != nullptr) std::memcpy(text, "8.0", 4);
  }
  // Chosen for good, even when the board could not be reached.
  OSInitialised = 1;
  return OSVersionNUM;
}

int OSVersionIO7(char* text) {
  if (OSInitialised == 0 && SERInit(1, 115200, 0) != 0) return 1;
  OSInitialised = 1;
  if (SERCheck(1) != 0) {
    std::fputs("BOARD_VER: Timeout!!!\n", stderr);
    OSInitialised = 0;
    if (text != nullptr) std::memcpy(text, "-", 2);
    return 2;
  }
  SERCommand("\r");
  SERCommand("O 0\r");
  char scratch[5] = {};
  char* version = text != nullptr ? text : scratch;
  SERComRet4("v\r", version);
  for (int i = 0; i < 4; ++i) {
    if (!isVersionCharacter(version[i])) version[i] = 'x';
  }
  version[4] = '\0';
  return 0;
}

int OSVersion(char* text) {
  if (text != nullptr) std::memcpy(text, "7.5", 4);
  return 0;
}

char* OSExecute(const char* command) {
  commandOutput[0] = '\0';
  FILE* pipe = command != nullptr ? popen(command, "r") : nullptr;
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
  pclose(pipe);
  commandOutput[used] = '\0';
  if (used > 0 && commandOutput[used - 1] == '\n') commandOutput[used - 1] = '\0';
  return commandOutput;
}
