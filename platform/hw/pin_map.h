// wiringPi pin numbers of the Raspberry Pi's 40-pin header, translated to the BCM GPIO
// numbers that the GPIO character device uses as line offsets.
#pragma once

namespace hw {

// The BCM GPIO number behind wiringPi pin `pin`, or -1 when the pin is not on the header.
int wiringPiPinToBcm(int pin);

}  // namespace hw
