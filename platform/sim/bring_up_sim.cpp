// Simulator back-end of the bring-up check's questions: the machine's bus and GPIO.
#include "platform/bring_up.h"

std::string platformI2cBusName() {
  return "the simulated I2C bus";
}

bool platformGpioChip(std::string& detail) {
  detail = "the simulated GPIO";
  return true;
}
