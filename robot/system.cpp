// IO back-end selection (the I2C probe, cached for the process) and the IO board's version
// query.
#include "robot/system.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/wiringPiI2C.h"
#include "robot/message_repeats.h"
#include "robot/serial.h"

// Owned here, written only by the main flow's first device call.
int OSInitialised = 0;
int OSVersionNUM = 0;
int OSProbeError = 0;

namespace {

constexpr int kProbeAddress = 77;  // 0x4D: answers only where the direct-wired boards sit

bool isVersionCharacter(char ch) {
  return (ch >= '0' && ch <= '9') || ch == '.';
}

}  // namespace

int OSVersionIO(char* text) {
  if (OSInitialised != 0) return OSVersionNUM;
  if (wiringPiI2CSetup(kProbeAddress) < 0) {
    OSProbeError = errno;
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
    MSGPrint(stderr, "BOARD_VER: Timeout!!!\n");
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
