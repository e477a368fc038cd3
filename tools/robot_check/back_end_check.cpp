// Which robot this is, as the robot layer decides it: an I2C bus means the direct-wired
// robot, none the robot with the IO board on a serial line. For the IO-board robot, its
// serial device, its ready answer and its version text.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/bring_up.h"
#include "platform/serial.h"
#include "platform/wiringPiI2C.h"
#include "robot/kit_dir.h"
#include "robot/robot.h"
#include "tools/robot_check/checks.h"

namespace robot_check {

namespace {

// The address the robot layer probes the bus with; opening it sends nothing on the bus.
constexpr int kProbeAddress = 0x4D;
// What OSVersionIO leaves in the version text when the port could not be opened at all.
constexpr char kUntouched[] = "?";

std::string i2cFix(int error) {
  if (error == EACCES || error == EPERM) {
    return "on the direct-wired robot: add the user to group i2c (sudo usermod -aG i2c "
           "$USER) and log in again";
  }
  return "on the direct-wired robot: enable I2C (sudo raspi-config, Interface Options, I2C; "
         "or dtparam=i2c_arm=on in the boot config.txt), make sure the module i2c-dev loads, "
         "and reboot";
}

std::string quoted(const char* text) {
  std::string q = "'";
  for (const char* p = text; *p != '\0'; ++p)
    q += *p == '\'' ? std::string("'\\''") : std::string(1, *p);
  return q + "'";
}

int lineCount(const char* text) {
  int lines = 0;
  bool in_line = false;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\n') {
      in_line = false;
    } else if (!in_line) {
      in_line = true;
      ++lines;
    }
  }
  return lines;
}

void checkUsbSearch(CheckTable& table) {
  const char* tool = KITUsbSearchPath();
  if (access(tool, X_OK) != 0) {
    table.fail("usbSearch", std::string(tool) + ": " + std::strerror(errno),
               "install it there (cmake --install puts tools/usbSearch into <kit>/bin); without "
               "it the IO board is looked for at /dev/ttyACM0 only");
    return;
  }
  const char* output = OSExecute(quoted(tool).c_str());
  const int devices = lineCount(output);
  if (devices == 0) {
    table.note("usbSearch", "lists no USB serial device",
               "plug the IO board in; /dev/serial/by-id must show it");
    return;
  }
  table.ok("usbSearch", "lists " + std::to_string(devices) + " USB serial device" +
                            (devices == 1 ? "" : "s") + ": " + output);
}

// The board's serial device as the link found it, whether it opens, and if it does not, why.
bool checkPort(CheckTable& table) {
  const std::string path = USBPATH1;
  if (fd >= 0) {
    table.ok("IO board device", path + " opens");
    return true;
  }
  const int port = serialOpen(path.c_str(), O_RDWR | O_NOCTTY);
  const int error = errno;
  if (port >= 0) {
    serialClose(port);
    table.ok("IO board device", path + " opens");
    return true;
  }
  std::string fix =
      "plug the IO board in; the description file's USB line (USB 1 NAME) must "
      "name a word of the board's name that usbSearch lists";
  if (error == EACCES || error == EPERM) {
    fix = "add the user to group dialout (sudo usermod -aG dialout $USER) and log in again";
  }
  table.fail("IO board device", path + ": " + std::strerror(error), fix);
  return false;
}

bool checkBoardAnswer(CheckTable& table, const char* version) {
  if (std::strcmp(version, kUntouched) == 0) {
    table.skip("IO board", "no device to talk to");
    return false;
  }
  if (std::strcmp(version, "-") == 0) {
    table.fail("IO board",
               "does not answer the ready probe (" + std::to_string(SERProbeTries) + " tries)",
               "check that this device is the IO board and that it has power; the line runs "
               "at 115200 baud, 8 data bits, no parity");
    return false;
  }
  if (std::strchr(version, 'x') != nullptr) {
    table.fail("IO board", std::string("answers, but its version reply is garbled: ") + version,
               "check the cable; a noisy line garbles every reply");
    return true;
  }
  table.ok("IO board", std::string("answers; version ") + version);
  return true;
}

}  // namespace

BackEnd checkBackEnd(CheckTable& table) {
  table.section("back-end");
  errno = 0;
  const int probe = wiringPiI2CSetup(kProbeAddress);
  const int error = errno;
  const std::string bus = platformI2cBusName();

  char version[20];
  std::memcpy(version, kUntouched, sizeof kUntouched);
  BackEnd back_end;
  back_end.io_version = OSVersionIO(version);

  if (probe >= 0) {
    table.ok("I2C bus", bus + " opens: the direct-wired robot (IO version 8)");
    back_end.reachable = true;
    return back_end;
  }
  table.note(
      "I2C bus",
      bus + ": " + std::strerror(error) + ": taken for the robot with the IO board (IO version 7)",
      i2cFix(error));
  checkUsbSearch(table);
  const bool port = checkPort(table);
  back_end.reachable = checkBoardAnswer(table, port ? version : kUntouched);
  return back_end;
}

}  // namespace robot_check
