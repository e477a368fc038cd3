// Simulator back-end of the wiringPi I2C calls: the machine's bus, when it has one.
#include <cerrno>

#include "platform/wiringPiI2C.h"
#include "sim/devices/machine.h"

int wiringPiI2CSetup(int devId) {
  sim::Machine& m = sim::machine();
  if (!m.hasI2cBus()) {
    // No bus device on a robot whose devices sit on an IO board.
    m.clock().charge(m.timing().syscall_ns);
    errno = ENOENT;
    return -1;
  }
  return m.bus().open(devId);
}

int wiringPiI2CRead(int fd) {
  return sim::machine().bus().receiveByte(fd);
}
int wiringPiI2CWrite(int fd, int data) {
  return sim::machine().bus().sendByte(fd, data);
}
int wiringPiI2CReadReg8(int fd, int reg) {
  return sim::machine().bus().readByteData(fd, reg);
}
int wiringPiI2CReadReg16(int fd, int reg) {
  return sim::machine().bus().readWordData(fd, reg);
}
int wiringPiI2CWriteReg8(int fd, int reg, int data) {
  return sim::machine().bus().writeByteData(fd, reg, data);
}
int wiringPiI2CWriteReg16(int fd, int reg, int data) {
  return sim::machine().bus().writeWordData(fd, reg, data);
}
