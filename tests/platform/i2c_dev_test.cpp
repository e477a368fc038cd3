// The wiringPi I2C calls over i2c-dev, where no bus is present: every failure is -1.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "platform/hw/i2c_dev.h"
#include "platform/wiringPiI2C.h"

namespace {

// The lowest free descriptor number: it comes back unchanged when nothing was left open.
int lowestFreeDescriptor() {
  const int fd = open("/dev/null", O_RDONLY);
  close(fd);
  return fd;
}

TEST(I2cSetup, AMissingBusGivesMinusOne) {
  const std::string bus = testing::TempDir() + "no-such-i2c-bus";
  errno = 0;
  EXPECT_EQ(hw::openI2cDevice(bus.c_str(), 0x20), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST(I2cSetup, ANodeThatIsNoBusGivesMinusOneAndLeavesNothingOpen) {
  const std::string path = testing::TempDir() + "not-an-i2c-bus";
  close(open(path.c_str(), O_CREAT | O_WRONLY, 0600));
  const int free_before = lowestFreeDescriptor();
  EXPECT_EQ(hw::openI2cDevice(path.c_str(), 0x20), -1);
  EXPECT_EQ(lowestFreeDescriptor(), free_before);
  unlink(path.c_str());
}

TEST(I2cSetup, TheRobotBusIsMissingHere) {
  if (access(hw::kI2cBus, F_OK) == 0) GTEST_SKIP() << "this machine has an I2C bus";
  // The back-end probe relies on this: -1, and the process goes on.
  EXPECT_EQ(wiringPiI2CSetup(0x4D), -1);
  EXPECT_EQ(wiringPiI2CSetup(0x29), -1);
}

TEST(I2cTransfer, EveryFailureIsMinusOne) {
  // libi2c itself gives -errno (-9 for a bad descriptor, -25 for a plain file).
  const std::string path = testing::TempDir() + "plain-file";
  const int plain = open(path.c_str(), O_CREAT | O_RDWR, 0600);
  ASSERT_GE(plain, 0);
  struct Call {
    const char* name;
    std::function<int(int)> run;
  };
  const Call calls[] = {
      {"Read", [](int fd) { return wiringPiI2CRead(fd); }},
      {"Write", [](int fd) { return wiringPiI2CWrite(fd, 0x1F7); }},
      {"ReadReg8", [](int fd) { return wiringPiI2CReadReg8(fd, 0x13); }},
      {"ReadReg16", [](int fd) { return wiringPiI2CReadReg16(fd, 0x1E); }},
      {"WriteReg8", [](int fd) { return wiringPiI2CWriteReg8(fd, 0x0B, 0x01); }},
      {"WriteReg16", [](int fd) { return wiringPiI2CWriteReg16(fd, 0x44, 0x0C00); }},
  };
  for (const Call& call : calls) {
    EXPECT_EQ(call.run(-1), -1) << call.name << " on handle -1";
    EXPECT_EQ(call.run(plain), -1) << call.name << " on a plain file";
  }
  close(plain);
  unlink(path.c_str());
}

}  // namespace
