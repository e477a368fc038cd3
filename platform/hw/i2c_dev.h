// I2C devices through Linux i2c-dev: one descriptor per device address.
#pragma once

namespace hw {

// The bus the robot's devices sit on.
inline constexpr const char* kI2cBus = "/dev/i2c-1";

// Opens `bus` and binds the descriptor to 7-bit address `devId`. Returns the descriptor, or
// -1 (errno set, nothing left open) when the bus cannot be opened or the address selected.
int openI2cDevice(const char* bus, int devId);

}  // namespace hw
