// Robot back-end of the wiringPi I2C calls: i2c-dev descriptors and libi2c's SMBus
// transfers. Every call lives in this one unit, so a program that uses any of them links
// them all (the common VL53L0X driver relies on that).
#include "platform/hw/i2c_dev.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

extern "C" {
#include <i2c/smbus.h>
}

#include "platform/wiringPiI2C.h"

namespace hw {

int openI2cDevice(const char* bus, int devId) {
  const int fd = open(bus, O_RDWR | O_CLOEXEC);
  if (fd < 0) return -1;
  // Selecting the address only checks the number; nothing goes on the bus yet.
  if (ioctl(fd, I2C_SLAVE, static_cast<unsigned long>(devId)) < 0) {
    const int saved_errno = errno;
    close(fd);
    errno = saved_errno;
    return -1;
  }
  return fd;
}

}  // namespace hw

namespace {

// libi2c returns -errno; wiringPi's callers expect -1 (a failed expander read must mask to
// 0xFF, not to the low byte of an error number).
int wiringResult(int result) {
  return result < 0 ? -1 : result;
}

__u8 byteOf(int value) {
  return static_cast<__u8>(value & 0xFF);
}
__u16 wordOf(int value) {
  return static_cast<__u16>(value & 0xFFFF);
}

}  // namespace

int wiringPiI2CSetup(int devId) {
  return hw::openI2cDevice(hw::kI2cBus, devId);
}

int wiringPiI2CRead(int fd) {
  return wiringResult(i2c_smbus_read_byte(fd));
}

int wiringPiI2CWrite(int fd, int data) {
  return wiringResult(i2c_smbus_write_byte(fd, byteOf(data)));
}

int wiringPiI2CReadReg8(int fd, int reg) {
  return wiringResult(i2c_smbus_read_byte_data(fd, byteOf(reg)));
}

int wiringPiI2CReadReg16(int fd, int reg) {
  return wiringResult(i2c_smbus_read_word_data(fd, byteOf(reg)));
}

int wiringPiI2CWriteReg8(int fd, int reg, int data) {
  return wiringResult(i2c_smbus_write_byte_data(fd, byteOf(reg), byteOf(data)));
}

int wiringPiI2CWriteReg16(int fd, int reg, int data) {
  return wiringResult(i2c_smbus_write_word_data(fd, byteOf(reg), wordOf(data)));
}
