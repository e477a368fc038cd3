// The harness between the machine and the body: straight through by default, and each
// crossed wire does what the same mistake does on a robot, also when it is made while the
// motors run.
#include "sim/devices/harness.h"

#include <gtest/gtest.h>

#include "tests/simdev/machine_fixture.h"

namespace {

using sim::Wheel;

struct HarnessTest : testing::Test {
  simtest::ScriptedPhysics body;
  sim::Harness harness{body};

  std::array<int, 2> duty(Wheel w) const { return body.duties[static_cast<int>(w)]; }
};

TEST_F(HarnessTest, IsStraightThroughUntilAWireIsCrossed) {
  harness.setMotorDuty(Wheel::Left, 30, 0);
  harness.setMotorDuty(Wheel::Right, 0, 20);
  EXPECT_EQ(duty(Wheel::Left), (std::array<int, 2>{30, 0}));
  EXPECT_EQ(duty(Wheel::Right), (std::array<int, 2>{0, 20}));
  body.pulses = {100, 7};
  EXPECT_EQ(harness.pulseTotal(Wheel::Left), 100u);
  EXPECT_EQ(harness.pulsePosition(Wheel::Right), 7);
  EXPECT_EQ(harness.rangeMm(sim::RangeSensor::Right), body.ranges[2]);
}

TEST_F(HarnessTest, SwappedMotorsTurnTheOtherWheelAtOnce) {
  harness.setMotorDuty(Wheel::Left, 30, 0);
  harness.setMotorDuty(Wheel::Right, 0, 0);
  harness.setMotorsSwapped(true);  // while the left bridge drives
  EXPECT_EQ(duty(Wheel::Left), (std::array<int, 2>{0, 0}));
  EXPECT_EQ(duty(Wheel::Right), (std::array<int, 2>{30, 0}));
  harness.setMotorDuty(Wheel::Right, 0, 15);
  EXPECT_EQ(duty(Wheel::Left), (std::array<int, 2>{0, 15}));
}

TEST_F(HarnessTest, AReversedMotorRunsBackwardsWhenDrivenForwards) {
  harness.setMotorDuty(Wheel::Right, 25, 0);
  harness.setMotorReversed(Wheel::Right, true);
  EXPECT_EQ(duty(Wheel::Right), (std::array<int, 2>{0, 25}));
  harness.setMotorDuty(Wheel::Left, 25, 0);
  EXPECT_EQ(duty(Wheel::Left), (std::array<int, 2>{25, 0}));
}

TEST_F(HarnessTest, CrossedEncodersCountTheOtherWheelOrBackwards) {
  body.pulses = {100, 7};
  harness.setEncodersSwapped(true);
  EXPECT_EQ(harness.pulseTotal(Wheel::Left), 7u);
  EXPECT_EQ(harness.pulsePosition(Wheel::Right), 100);
  harness.setEncodersSwapped(false);
  harness.setEncoderReversed(Wheel::Left, true);
  // A quadrature counter sees the direction; an up-counter does not.
  EXPECT_EQ(harness.pulsePosition(Wheel::Left), -100);
  EXPECT_EQ(harness.pulseTotal(Wheel::Left), 100u);
}

}  // namespace
