// What the bring-up check asks of the robot's system image beyond the wiringPi calls: the
// name of the I2C bus they open, and whether the chip that carries the header's GPIO lines
// is there. The control program never needs either.
#pragma once

#include <string>

// The bus device the wiringPi I2C calls open.
std::string platformI2cBusName();

// Opens the header's GPIO chip and closes it again: true with what it is in `detail`, false
// with why there is none.
bool platformGpioChip(std::string& detail);
