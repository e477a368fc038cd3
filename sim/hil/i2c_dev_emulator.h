// One open descriptor of /dev/i2c-1 as the kernel's i2c-dev driver answers it, over the
// simulated bus: I2C_SLAVE binds the address, I2C_SMBUS carries the byte and word transfers
// the bus's parts understand, I2C_RDWR the same transfers written as messages, I2C_FUNCS says
// which those are. Errors are the kernel's: a negative errno, and the bus's own (EREMOTEIO for
// an address nobody acknowledges). The caller holds the world still meanwhile.
#pragma once

#include <cstdint>
#include <map>

#include "sim/devices/i2c_bus.h"

namespace sim::hil {

class I2cDevEmulator {
 public:
  // The transfers the emulated adapter carries.
  static constexpr unsigned long kFunctions = 0x00000001ul     // I2C_FUNC_I2C
                                              | 0x00060000ul   // SMBus byte
                                              | 0x00180000ul   // SMBus byte data
                                              | 0x00600000ul;  // SMBus word data

  explicit I2cDevEmulator(I2cBus& bus) : bus_(bus) {}

  // The ioctl on this descriptor: 0 or a value read, or a negative errno.
  int ioctl(unsigned long request, void* arg);

 private:
  int smbus(void* arg);
  int readWrite(void* arg);
  // The bus's handle bound to `address`, one for each address this descriptor used.
  int handleFor(int address);
  int busResult(int result) const;

  I2cBus& bus_;
  int address_ = 0;  // as the kernel starts a client: address 0 until I2C_SLAVE
  std::map<int, int> handles_;
};

}  // namespace sim::hil
