// Robot back-end of the bring-up check's questions: the i2c-dev bus node and the GPIO
// character device.
#include "platform/bring_up.h"
#include "platform/hw/gpio_chip.h"
#include "platform/hw/i2c_dev.h"

std::string platformI2cBusName() {
  return hw::kI2cBus;
}

bool platformGpioChip(std::string& detail) {
  std::string error;
  const std::unique_ptr<hw::GpioChip> chip = hw::GpioChip::openHeaderChip(error);
  detail = chip ? "the header's GPIO chip opens" : error;
  return chip != nullptr;
}
