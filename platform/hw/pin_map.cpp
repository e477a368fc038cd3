#include "platform/hw/pin_map.h"

#include <array>

namespace hw {

namespace {

// Index: wiringPi pin. Pins 17..20 were the P5 header of the old Model B and are not on
// the 40-pin header.
constexpr std::array<int, 32> kBcmOfWiringPiPin = {
    17, 18, 27, 22, 23, 24, 25, 4,  2,  3,  8,  7,  10, 9,  11, 14,  //  0..15
    15, -1, -1, -1, -1, 5,  6,  13, 19, 26, 12, 16, 20, 21, 0,  1,   // 16..31
};

}  // namespace

int wiringPiPinToBcm(int pin) {
  if (pin < 0 || pin >= static_cast<int>(kBcmOfWiringPiPin.size())) return -1;
  return kBcmOfWiringPiPin[static_cast<std::size_t>(pin)];
}

}  // namespace hw
