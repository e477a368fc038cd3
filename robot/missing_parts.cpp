/*
 * Gathers a line for each part found missing, then prints them together on standard error and
 * returns their count. The hardware checks read state that other modules keep, and are skipped
 * while OSInitialised is 0; the description file is tried on every call. The board's device is
 * opened only to word its line, once the port is known to be absent.
 */
#include "robot/missing_parts.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/serial.h"
#include "robot/8-motor.h"
#include "robot/kit_dir.h"
#include "robot/message_repeats.h"
#include "robot/serial.h"
#include "robot/system.h"

namespace {

// Without a port the IO board was never reached, or is gone: why, as the device says now.
std::string boardAccount() {
  const int port = serialOpen(USBPATH1, O_RDWR | O_NOCTTY);
  if (port >= 0) {
    serialClose(port);
    return std::string("the IO board: ") + USBPATH1 + " opens but the board does not answer";
  }
  return std::string("the IO board: ") + USBPATH1 + ": " + std::strerror(errno);
}

// Tests only that the file opens for reading; its contents are not looked at.
bool readable(const char* path) {
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

}  // namespace

int MISSINGReport() {
  std::vector<std::string> missing;
  // Adds two entries together: with the description file unreadable as well, the result is 3.
  if (OSInitialised != 0 && OSVersionNUM == 7 && fd < 0) {
    missing.push_back(std::string("the I2C bus (") + std::strerror(OSProbeError) +
                      "): not the direct-wired robot");
    missing.push_back(boardAccount());
  }
  if (OSInitialised != 0 && OSVersionNUM == 8 && MOTORPwmMissing > 0) {
    missing.push_back(std::to_string(MOTORPwmMissing) +
                      " of the 4 motor outputs (no GPIO chip, or lines held elsewhere)");
  }
  if (!readable(KITHdtPath()))
    missing.push_back(std::string("the description file ") + KITHdtPath());
  if (missing.empty()) return 0;
  MSGFlush();  // the counts of dropped repeats belong before the account, not after it
  // Standard output may be buffered; flushing it first keeps earlier messages ahead of the account
  // when both streams share a terminal.
  std::fflush(stdout);
  std::fputs("Missing:\n", stderr);
  for (const std::string& line : missing) std::fprintf(stderr, "  %s\n", line.c_str());
  std::fputs("robot-check, beside the program, names every part it finds missing and its fix.\n",
             stderr);
  std::fflush(stderr);
  return static_cast<int>(missing.size());
}
