// The time-of-flight sensors, with the driver, on the simulated machine's four VL53L0X chips
// behind their shutdown lines: wake-up order and addresses, readings and their failures.
#include <gtest/gtest.h>

#include <vector>

#include "rig/kit_dir.h"
#include "rig/sim_robot.h"
#include "robot/8-tof_sensors.h"
#include "robot/psd_sensors.h"

namespace {

using rig::RangeSensor;
using sim::I2cKind;

// In the order of the numbers TOFGet takes, 1 to 4, which is not the order the chips are woken in.
constexpr RangeSensor kSensors[] = {RangeSensor::Front, RangeSensor::Left, RangeSensor::Right,
                                    RangeSensor::Back};

class Tof : public testing::Test {
 protected:
  // Recording is switched on before any test body runs, so the transfers TOFInit makes can be read
  // back afterwards.
  void SetUp() override { rig::SimRobot::install(8).machine().bus().setRecording(true); }
  static sim::Machine& machine() { return rig::robot().machine(); }
  static sim::Vl53l0x& chip(RangeSensor sensor) { return machine().tof(sensor); }
};

class TofInit : public Tof {};
class TofGet : public Tof {};

TEST_F(TofInit, EachSensorAnswersAtItsOwnAddressAndNoneAtTheDefault) {
  EXPECT_EQ(TOFInit(), 0);
  EXPECT_EQ(chip(RangeSensor::Front).address(), 0x30);
  EXPECT_EQ(chip(RangeSensor::Left).address(), 0x39);
  EXPECT_EQ(chip(RangeSensor::Right).address(), 0x32);
  EXPECT_EQ(chip(RangeSensor::Back).address(), 0x31);
  for (RangeSensor sensor : kSensors) {
    const sim::Vl53l0x& c = chip(sensor);
    EXPECT_FALSE(c.inShutdown());
    EXPECT_TRUE(c.longRange()) << "each was set up on its own at 0x29";
  }
  sim::I2cBus& bus = machine().bus();
  // A negative result means nothing answered. The same register read through front_tof below
  // succeeds, so the failure comes from the address and not from the bus.
  EXPECT_LT(bus.readByteData(bus.open(0x29), 0xC0), 0) << "no chip left at 0x29";
  EXPECT_EQ(bus.readByteData(front_tof, 0xC0), 0xEE);
  // Each handle reaches its own chip: the four ranges differ.
  rig::robot().world().setRange(RangeSensor::Front, 150);
  rig::robot().world().setRange(RangeSensor::Left, 100);
  rig::robot().world().setRange(RangeSensor::Right, 90);
  rig::robot().world().setRange(RangeSensor::Back, 400);
  EXPECT_EQ(TOFGet(1), 150);
  EXPECT_EQ(TOFGet(2), 100);
  EXPECT_EQ(TOFGet(3), 90);
  EXPECT_EQ(TOFGet(4), 400);
  // Outputs 1, 3, 5 and 7 stay low.
  EXPECT_EQ(machine().tofShutdownPort().latch(), 0x55);
}

// A VL53L0X comes out of shutdown at 0x29, so each chip has to be moved to its own address before
// the next one is woken.
TEST_F(TofInit, WakesRightBackFrontLeft) {
  TOFInit();
  std::vector<int> shutdown_writes;
  // Keeps just the bytes sent to the shutdown port at 0x20. After the first write of 0x00 each
  // value adds one bit to the one before: 0x10, then 0x04 gives 0x14, 0x40 gives 0x54 and 0x01
  // gives 0x55.
  for (const sim::I2cTransfer& t : machine().bus().transfers())
    if (t.address == 0x20 && t.kind == I2cKind::SendByte) shutdown_writes.push_back(t.value);
  EXPECT_EQ(shutdown_writes, (std::vector<int>{0x00, 0x10, 0x14, 0x54, 0x55}));
}

TEST_F(TofInit, SecondCallTouchesNoBus) {
  TOFInit();
  const uint64_t transfers = machine().bus().transferCount();
  EXPECT_EQ(TOFInit(), 0);
  EXPECT_EQ(machine().bus().transferCount(), transfers);
}

TEST_F(TofGet, ReadsEachSensorByNumber) {
  TOFInit();
  chip(RangeSensor::Front).setDistance(97);
  chip(RangeSensor::Left).setDistance(103);
  chip(RangeSensor::Right).setDistance(87);
  chip(RangeSensor::Back).setDistance(5000);  // beyond its range: the no-target value
  EXPECT_EQ(TOFGet(1), 97);
  EXPECT_EQ(TOFGet(2), 103);
  EXPECT_EQ(TOFGet(3), 87);
  EXPECT_EQ(TOFGet(4), 8190);
}

TEST_F(TofGet, NumbersOutsideOneToFourTouchNoBus) {
  TOFInit();
  // Taken after TOFInit, so its transfers are already in the count and any increase would come
  // from the two refused calls, 0 and 5 being the nearest numbers outside the range.
  const uint64_t transfers = machine().bus().transferCount();
  EXPECT_EQ(TOFGet(0), -1);
  EXPECT_EQ(TOFGet(5), -1);
  EXPECT_EQ(machine().bus().transferCount(), transfers);
}

// The faults are set after TOFInit, so they affect the measurements alone. A measurement that
// never finishes gives 65535, a positive number, while a start not taken and a silent chip both
// give -1.
TEST_F(TofGet, FailuresPassThroughUnchanged) {
  TOFInit();
  chip(RangeSensor::Front).setStartNeverTaken(true);
  chip(RangeSensor::Left).setNeverFinishes(true);
  chip(RangeSensor::Right).setAnswering(false);
  EXPECT_EQ(TOFGet(1), -1);
  EXPECT_EQ(TOFGet(2), 65535);
  EXPECT_EQ(TOFGet(3), -1);
}

// PSDGetRaw turns the 65535 that TOFGet gives for an unfinished measurement into -1, but lets 8190
// through. TOFInit is not called here: the last check shows that PSDGetRaw brought the sensors up
// itself.
TEST(PsdGetRaw8, TimedOutMeasurementIsAFailureNotOpenSpace) {
  rig::SimRobot::install(8);
  rig::writeHdt("");
  sim::Machine& machine = rig::robot().machine();
  machine.tof(RangeSensor::Left).setNeverFinishes(true);
  machine.tof(RangeSensor::Right).setDistance(5000);  // the no-target value stays a reading
  EXPECT_EQ(PSDGetRaw(2), -1);
  EXPECT_EQ(PSDGetRaw(3), 8190);
  EXPECT_EQ(TOFInitialised, 1);
}

}  // namespace
