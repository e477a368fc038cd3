// The account of what is missing of the robot, read from what the layer met on its way: the
// back-end it chose, whether the IO board's port is open, the motor outputs it could not
// create and the description file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ostream>
#include <string>

#include "kit.h"
#include "robot/8-motor.h"
#include "robot/missing_parts.h"
#include "robot/serial.h"
#include "robot/system.h"

namespace {

struct AccountCase {
  const char* name;
  int version;        // the back-end chosen, 0 for none yet
  bool port_open;     // the IO board's port
  int pwm_missing;    // motor outputs that could not be created
  bool description;   // the description file is there
  const char* lines;  // the account's lines between "Missing:" and the pointer to robot-check
};

void PrintTo(const AccountCase& c, std::ostream* os) {
  *os << c.name;
}

class MissingAccount : public testing::TestWithParam<AccountCase> {
 protected:
  void SetUp() override { kit::resetLink(); }
  void TearDown() override {
    if (fd >= 0) close(fd);
    fd = -1;
    MOTORPwmMissing = 0;
    kit::resetLink();
  }
};

TEST_P(MissingAccount, NamesExactlyWhatIsMissing) {
  const AccountCase& c = GetParam();
  OSInitialised = c.version != 0 ? 1 : 0;
  OSVersionNUM = c.version;
  OSProbeError = ENOENT;
  std::snprintf(USBPATH1, sizeof USBPATH1, "%s", "/nonexistent/tty");
  fd = c.port_open ? open("/dev/null", O_RDWR) : -1;
  MOTORPwmMissing = c.pwm_missing;
  if (c.description) {
    kit::writeHdt("MOTOR 1 T\n");
  } else {
    kit::removeHdt();
  }
  int parts = -1;
  const kit::Printed printed = kit::printedBy([&] { parts = MISSINGReport(); });
  const std::string lines = c.lines;
  const int expected = static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
  EXPECT_EQ(parts, expected);
  if (lines.empty()) {
    EXPECT_EQ(printed.err, "");
  } else {
    EXPECT_EQ(printed.err, "Missing:\n" + lines +
                               "robot-check, beside the program, names every part it finds "
                               "missing and its fix.\n");
  }
}

const std::string kDescription = "  the description file " + kit::hdtPath() + "\n";

INSTANTIATE_TEST_SUITE_P(
    Robots, MissingAccount,
    testing::Values(
        AccountCase{"AllThere", 8, false, 0, true, ""},
        AccountCase{"BoardPortOpen", 7, true, 0, true, ""},
        AccountCase{"BoardNeverReached", 7, false, 0, true,
                    "  the I2C bus (No such file or directory): not the direct-wired robot\n"
                    "  the IO board: /nonexistent/tty: No such file or directory\n"},
        AccountCase{"MotorOutputs", 8, false, 2, true,
                    "  2 of the 4 motor outputs (no GPIO chip, or lines held elsewhere)\n"},
        AccountCase{"NoBackEndYet", 0, false, 3, true, ""},
        AccountCase{"NoDescriptionFile", 8, false, 0, false, kDescription.c_str()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
