// The VL53L0X driver on the simulated machine's chips: the set-up it leaves them in, waiting
// for a chip that is still booting, the address change, the ranging results, the time-outs
// and a failed poll. One chip answers at 0x29 at a time: the others are held in shutdown
// through their lines on the expander at 0x20. Each case runs in a process of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tof.h"
#include "rig/sim_robot.h"
#include "sim/core/clock_events.h"

namespace {

using rig::RangeSensor;
using sim::I2cKind;

constexpr RangeSensor kSensor = RangeSensor::Front;
constexpr int64_t kMs = 1'000'000;

class TofDriver : public testing::Test {
 protected:
  void SetUp() override {
    rig::SimRobot::install(8).machine().bus().setRecording(true);
    wake(kSensor);
    rig::advanceMs(2);  // past its boot
  }
  static sim::Machine& machine() { return rig::robot().machine(); }
  static sim::Vl53l0x& chip() { return machine().tof(kSensor); }
  // Raises the shutdown line of `sensor` alone; the others go into shutdown.
  static void wake(RangeSensor sensor) {
    sim::I2cBus& bus = machine().bus();
    bus.sendByte(bus.open(0x20), 1 << sim::tofShutdownPin(sensor));
  }
  // Register reads of `reg` since `from`, on the chip at `address`.
  static int readsOf(int reg, size_t from, int address) {
    const std::vector<sim::I2cTransfer>& log = machine().bus().transfers();
    int n = 0;
    for (size_t i = from; i < log.size(); ++i) {
      n += log[i].address == address && log[i].kind == I2cKind::ReadByteData && log[i].reg == reg;
    }
    return n;
  }
  static size_t mark() { return machine().bus().transfers().size(); }
  static int64_t nowNs() { return machine().clock().now(); }
};

class TofInit : public TofDriver {};
class TofChangeAddress : public TofDriver {};
class TofReadDistance : public TofDriver {};

TEST_F(TofInit, LongRangeSetsTheChipUpForRanging) {
  const int handle = tofInit(0x29, 1);
  ASSERT_GE(handle, 0);
  EXPECT_TRUE(chip().longRange());
  EXPECT_NEAR(static_cast<double>(chip().measurementTimeNs()), 33.0 * kMs, 3.0 * kMs)
      << "the timing budget kept through the period changes";
  chip().setDistance(1700);  // beyond the default profile's reach
  EXPECT_EQ(tofReadDistance(handle), 1700);
  EXPECT_TRUE(chip().setupProblems().empty()) << chip().setupProblems().front();
}

TEST_F(TofInit, DefaultRangeReachesNoFartherThanTheDefaultProfile) {
  const int handle = tofInit(0x29, 0);
  EXPECT_FALSE(chip().longRange());
  chip().setDistance(1700);
  EXPECT_EQ(tofReadDistance(handle), 8190) << "no target within the default reach";
  chip().setDistance(300);
  EXPECT_EQ(tofReadDistance(handle), 300);
}

TEST_F(TofInit, WaitsForAChipThatIsStillBooting) {
  wake(RangeSensor::Back);
  wake(kSensor);  // just out of shutdown: the robot layer waits only 10 us
  ASSERT_GE(tofInit(0x29, 1), 0);
  EXPECT_TRUE(chip().longRange()) << "the whole set-up ran";
  EXPECT_TRUE(chip().setupProblems().empty());
}

TEST_F(TofInit, AnAbsentChipIsReportedWithoutLongWaits) {
  machine().bus().sendByte(machine().bus().open(0x20), 0x00);  // every chip in shutdown
  const int64_t before = nowNs();
  testing::internal::CaptureStderr();
  const int handle = tofInit(0x29, 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_GE(handle, 0) << "the handle is returned; failures show in the readings";
  EXPECT_NE(err.find("0x29"), std::string::npos) << err;
  EXPECT_LT(nowNs() - before, 20 * kMs);
}

TEST_F(TofInit, AnAddressWithoutABusGivesMinusOne) {
  EXPECT_EQ(tofInit(0x80, 1), -1);
}

TEST_F(TofChangeAddress, TheChipAnswersAtItsNewAddressOnly) {
  const int handle = tofChangeAddress(tofInit(0x29, 1), 0x30);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(chip().address(), 0x30);
  sim::I2cBus& bus = machine().bus();
  EXPECT_LT(bus.readByteData(bus.open(0x29), 0xC0), 0);
  chip().setDistance(250);
  EXPECT_EQ(tofReadDistance(handle), 250) << "the new handle ranges, stop variable and all";
  EXPECT_TRUE(chip().setupProblems().empty());
}

TEST_F(TofChangeAddress, RefusesAnAddressBeyondSevenBitsOrZero) {
  const int handle = tofInit(0x29, 1);
  for (int address : {0x80, 0x130, 0x00}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(tofChangeAddress(handle, address), -1) << address;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(chip().address(), 0x29);
  }
}

TEST_F(TofReadDistance, ReadsTheRangeHighByteFirstAndClearsTheInterrupt) {
  const int handle = tofInit(0x29, 1);
  for (int range : {300, 258, 255, 1999, 5000}) {
    SCOPED_TRACE(range);
    chip().setDistance(range);
    EXPECT_EQ(tofReadDistance(handle), range < 2000 ? range : 8190);
    EXPECT_EQ(chip().reg(0, sim::vl53l0x_reg::kInterruptStatus), 0) << "interrupt cleared";
    const sim::I2cTransfer& last = machine().bus().transfers().back();
    EXPECT_TRUE(last.kind == I2cKind::WriteByteData && last.reg == 0x0B);
  }
}

TEST_F(TofReadDistance, GivesUpAfterAbout255MsAtEachStage) {
  struct Case {
    const char* what;
    void (*fault)(sim::Vl53l0x&);
    int result;
    int polled_register;  // polled until the time-out; -1 when no read is answered
  };
  const Case cases[] = {
      {"start never taken", [](sim::Vl53l0x& c) { c.setStartNeverTaken(true); }, -1, 0x00},
      {"result never ready", [](sim::Vl53l0x& c) { c.setNeverFinishes(true); }, 65535, 0x13},
      {"chip gone", [](sim::Vl53l0x& c) { c.setAnswering(false); }, -1, -1},
  };
  const int handle = tofInit(0x29, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chip().setStartNeverTaken(false);
    chip().setNeverFinishes(false);
    chip().setAnswering(true);
    c.fault(chip());
    const size_t from = mark();
    const int64_t before = nowNs();
    EXPECT_EQ(tofReadDistance(handle), c.result);
    if (c.polled_register >= 0) {
      EXPECT_EQ(readsOf(c.polled_register, from, 0x29), 51);
    }
    // The stage before the failing one passes at once; the failing one polls 51 x 5 ms.
    EXPECT_GE(nowNs() - before, 255 * kMs);
    EXPECT_LE(nowNs() - before, 300 * kMs);
  }
}

// One read of a reading fails on the bus: a failed ready poll is no result (the range it
// would read is the last measurement's), and a range that cannot be read is none either.
TEST_F(TofReadDistance, AReadFailingOnTheBusIsNoResult) {
  struct Case {
    const char* what;
    I2cKind kind;
    int reg;
    int result;
  };
  const Case cases[] = {
      {"the first ready poll", I2cKind::ReadByteData, 0x13, 300},
      {"the range", I2cKind::ReadWordData, 0x1E, 65535},
  };
  const int handle = tofInit(0x29, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chip().setDistance(200);
    const int64_t first_call = nowNs();
    const size_t from = mark();
    ASSERT_EQ(tofReadDistance(handle), 200);
    int64_t read_ends = -1;  // the read's end, from the call
    const std::vector<sim::I2cTransfer>& log = machine().bus().transfers();
    for (size_t i = from; i < log.size() && read_ends < 0; ++i) {
      if (log[i].kind == c.kind && log[i].reg == c.reg) read_ends = log[i].t_ns - first_call;
    }
    ASSERT_GT(read_ends, 0);
    // The next reading goes the same way up to there; that read fails.
    chip().setDistance(300);
    sim::OneShotEvent glitch(nowNs() + read_ends - 1, [] { machine().bus().failNextTransfers(1); });
    machine().clock().addEvents(glitch, sim::EventOrder::Faults);
    EXPECT_EQ(tofReadDistance(handle), c.result);
    machine().clock().removeEvents(glitch);
  }
}

}  // namespace
