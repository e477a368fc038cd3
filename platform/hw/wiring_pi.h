// The robot back-end's wiringPi set-up on a given GPIO device interface: wiringPiSetup is
// this on the system's own calls; tests hand in a fake kernel.
#pragma once

#include "platform/hw/gpio_chip.h"

namespace hw {

// Opens the header's GPIO chip through `calls` for the PWM outputs, once a process, and
// registers the exit hook that stops the PWM threads with every motor line low. Always 0.
int wiringPiSetupOn(const GpioDeviceCalls& calls);

}  // namespace hw
