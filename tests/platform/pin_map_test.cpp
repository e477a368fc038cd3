// wiringPi pin numbers to BCM GPIO numbers on the 40-pin header.
#include <gtest/gtest.h>

#include "platform/hw/pin_map.h"

namespace {

TEST(PinMap, TranslatesHeaderPins) {
  struct Case {
    int wiring_pi;
    int bcm;
  };
  const Case cases[] = {
      {0, 17}, {1, 18}, {2, 27}, {3, 22}, {4, 23},  // motor pins 1..4
      {5, 24}, {7, 4},  {8, 2},  {9, 3},  {16, 15}, {21, 5}, {25, 26}, {29, 21}, {30, 0}, {31, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(hw::wiringPiPinToBcm(c.wiring_pi), c.bcm) << c.wiring_pi;
}

TEST(PinMap, PinsOffTheHeaderHaveNoGpio) {
  for (int pin : {-1, 17, 18, 19, 20, 32, 63, 64, 1000}) {
    EXPECT_EQ(hw::wiringPiPinToBcm(pin), -1) << pin;
  }
}

}  // namespace
