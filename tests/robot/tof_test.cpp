// The time-of-flight sensors: wake-up order and addresses, readings and their failures.
#include <gtest/gtest.h>

#include "fakes/fake_board.h"
#include "fakes/fake_i2c.h"
#include "robot/8-tof_sensors.h"
#include "robot/psd_sensors.h"

using fake::Op;
using fake::TofMode;

namespace {

// Indexes into the fake bus's chips, one below the sensor numbers TOFGet takes: Left is 1 here and
// sensor 2 there.
enum Chip { Front = 0, Left = 1, Right = 2, Back = 3 };

// The chips share one default address when they wake, so they have to be woken one at a time and
// moved away before the next one wakes.
TEST(TofInit, EachSensorAnswersAtItsOwnAddressAndNoneAtTheDefault) {
  EXPECT_EQ(TOFInit(), 0);
  const auto& chips = fake::bus().tof;
  EXPECT_EQ(chips[Front].address, 0x30);
  EXPECT_EQ(chips[Left].address, 0x39);
  EXPECT_EQ(chips[Right].address, 0x32);
  EXPECT_EQ(chips[Back].address, 0x31);
  for (const auto& chip : chips) {
    EXPECT_TRUE(chip.awake);
    EXPECT_EQ(chip.inits, 1);  // each was initialised alone at 0x29
  }
  EXPECT_EQ(fake::bus().collisions, 0);
  // The handles must follow the chips: one left at the default address would reach no sensor after
  // the start.
  EXPECT_EQ(fake::bus().addressOf(front_tof), 0x30);
  EXPECT_EQ(fake::bus().addressOf(left_tof), 0x39);
  EXPECT_EQ(fake::bus().addressOf(right_tof), 0x32);
  EXPECT_EQ(fake::bus().addressOf(back_tof), 0x31);
  // Outputs 1, 3, 5 and 7 stay low.
  EXPECT_EQ(fake::bus().expander_latch[0], 0x55);
}

// The first write holds all four in shutdown. Each later one adds a single bit, 0x10, 0x04, 0x40,
// then 0x01, and keeps the earlier bits, so sensors already moved stay awake.
TEST(TofInit, WakesRightBackFrontLeft) {
  TOFInit();
  std::vector<int> shutdown_writes;
  for (const auto& t : fake::bus().transfersTo(0x20))
    if (t.op == Op::Write) shutdown_writes.push_back(t.value);
  EXPECT_EQ(shutdown_writes, (std::vector<int>{0x00, 0x10, 0x14, 0x54, 0x55}));
}

TEST(TofInit, SecondCallTouchesNoBus) {
  TOFInit();
  const size_t transfers = fake::bus().log.size();
  EXPECT_EQ(TOFInit(), 0);
  EXPECT_EQ(fake::bus().log.size(), transfers);
}

TEST(TofGet, ReadsEachSensorByNumber) {
  TOFInit();
  fake::bus().tof[Front].distance_mm = 97;
  fake::bus().tof[Left].distance_mm = 103;
  fake::bus().tof[Right].distance_mm = 87;
  fake::bus().tof[Back].distance_mm = 8190;
  EXPECT_EQ(TOFGet(1), 97);
  EXPECT_EQ(TOFGet(2), 103);
  EXPECT_EQ(TOFGet(3), 87);
  EXPECT_EQ(TOFGet(4), 8190);
}

TEST(TofGet, NumbersOutsideOneToFourTouchNoBus) {
  TOFInit();
  const size_t transfers = fake::bus().log.size();
  EXPECT_EQ(TOFGet(0), -1);
  EXPECT_EQ(TOFGet(5), -1);
  EXPECT_EQ(fake::bus().log.size(), transfers);
}

// The two failures differ: a measurement that never starts gives -1, one that never finishes gives
// 65535, which a caller could take for a long distance.
TEST(TofGet, FailuresPassThroughUnchanged) {
  TOFInit();
  fake::bus().tof[Front].mode = TofMode::NeverStarts;
  fake::bus().tof[Left].mode = TofMode::NeverFinishes;
  EXPECT_EQ(TOFGet(1), -1);
  EXPECT_EQ(TOFGet(2), 65535);
}

// PSDGetRaw turns the 65535 into -1. There is no TOFInit call here: the first reading starts the
// sensors, and its failure leaves them marked as started.
TEST(PsdGetRaw8, TimedOutMeasurementIsAFailureNotOpenSpace) {
  fake::setIoVersion(8);
  fake::bus().tof[Left].mode = TofMode::NeverFinishes;
  fake::bus().tof[Right].distance_mm = 8190;  // the chip's own no-target value stays a reading
  EXPECT_EQ(PSDGetRaw(2), -1);
  EXPECT_EQ(PSDGetRaw(3), 8190);
  EXPECT_EQ(TOFInitialised, 1);
}

}  // namespace
