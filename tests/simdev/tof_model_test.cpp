// The time-of-flight chips on the bus: shutdown lines and boot, the address change, the
// registers a driver relies on, single-shot ranging in simulated time and its failures.
#include <algorithm>
#include <limits>

#include "machine_fixture.h"
#include "platform/clock.h"
#include "platform/wiringPiI2C.h"
#include "sim/devices/vl53l0x.h"

namespace {

using sim::RangeSensor;
namespace reg = sim::vl53l0x_reg;

// Both poll loops give up after this many sleeps, so a wait that never succeeds takes at least 51
// x 5'000 us = 255 ms of simulated time.
constexpr int kPolls = 51;
constexpr int kPollUs = 5'000;

// A minimal driver over the wiringPi calls, just enough to exercise the chip model.
struct TinyDriver {
  // Names a bus address, not a chip: wake() points it at the new address once the chip has moved.
  int fd;
  // Read from the chip by init() and written back before each start. It travels with the driver
  // when wake() returns it, so it still belongs to the moved chip.
  int stop = -1;

  // Switching off writes the same three registers in reverse order with the opposite values, so
  // both writes to 0x00 fall while 0xFF still holds 0x01.
  void privateAccess(bool on) {
    if (on) {
      wiringPiI2CWriteReg8(fd, 0x80, 0x01);
      wiringPiI2CWriteReg8(fd, 0xFF, 0x01);
      wiringPiI2CWriteReg8(fd, 0x00, 0x00);
    } else {
      wiringPiI2CWriteReg8(fd, 0x00, 0x01);
      wiringPiI2CWriteReg8(fd, 0xFF, 0x00);
      wiringPiI2CWriteReg8(fd, 0x80, 0x00);
    }
  }
  bool waitReady() {
    for (int i = 0; i < kPolls; ++i) {
      int v = wiringPiI2CReadReg8(fd, reg::kInterruptStatus);
      // A failed read gives -1, which has all its bits set and would pass the mask as ready; the
      // sign test keeps a silent chip waiting until the time-out.
      if (v >= 0 && (v & 0x07)) return true;
      clockSleepUs(kPollUs);
    }
    return false;
  }
  // Runs one calibration step as a measurement of its own: choose the step, start, wait, clear the
  // interrupt, stop. A time-out is not reported here; the clear and the stop are written either
  // way.
  void calibrate(uint8_t sequence, uint8_t start) {
    wiringPiI2CWriteReg8(fd, reg::kSequenceConfig, sequence);
    wiringPiI2CWriteReg8(fd, reg::kSysrangeStart, start);
    waitReady();
    wiringPiI2CWriteReg8(fd, reg::kInterruptClear, 0x01);
    wiringPiI2CWriteReg8(fd, reg::kSysrangeStart, 0x00);
  }
  void init() {
    privateAccess(true);
    // Must lie between the two privateAccess calls, because the stop variable is read with private
    // access on.
    stop = wiringPiI2CReadReg8(fd, reg::kStopVariable);
    privateAccess(false);
    calibrate(0x01, 0x41);
    calibrate(0x02, 0x01);
    // The second calibration left 0x02 in this register, so the sequence for ordinary ranging has
    // to be set after both.
    wiringPiI2CWriteReg8(fd, reg::kSequenceConfig, 0xE8);
  }
  // Without the preamble the stop variable is not written back, which is how a test provokes an
  // invalid measurement.
  void startRanging(bool with_preamble = true) {
    if (with_preamble) {
      wiringPiI2CWriteReg8(fd, 0x80, 0x01);
      wiringPiI2CWriteReg8(fd, 0xFF, 0x01);
      wiringPiI2CWriteReg8(fd, 0x00, 0x00);
      wiringPiI2CWriteReg8(fd, reg::kStopVariable, stop);
      wiringPiI2CWriteReg8(fd, 0x00, 0x01);
      wiringPiI2CWriteReg8(fd, 0xFF, 0x00);
      wiringPiI2CWriteReg8(fd, 0x80, 0x00);
    }
    wiringPiI2CWriteReg8(fd, reg::kSysrangeStart, 0x01);
  }
  // One measurement in two waits: first for the start bit to clear, then for the result. Returns
  // -1 if the start is never taken, 65535 if no result comes, otherwise the chip's reading in
  // millimetres. Both failures return before the interrupt is cleared.
  int range(bool with_preamble = true) {
    startRanging(with_preamble);
    int i = 0;
    for (; i < kPolls; ++i) {
      if ((wiringPiI2CReadReg8(fd, reg::kSysrangeStart) & 0x01) == 0) break;
      clockSleepUs(kPollUs);
    }
    if (i == kPolls) return -1;
    if (!waitReady()) return 65535;
    // For 150 mm (0x0096) the chip sends 0x00 and then 0x96. The bus call takes the first byte as
    // the low one and gives 0x9600, and the swap below turns that back into 0x0096.
    int word = wiringPiI2CReadReg16(fd, reg::kRangeMm);
    wiringPiI2CWriteReg8(fd, reg::kInterruptClear, 0x01);
    return ((word & 0xFF) << 8) | ((word >> 8) & 0xFF);  // the chip is high byte first
  }
};

class TofTest : public simtest::MachineTest {
 protected:
  void SetUp() override {
    sim::MachineConfig config;
    // Without noise the tests can compare readings exactly.
    config.tof.noise_sd_mm = 0.0;
    build(config);
    expander_ = wiringPiI2CSetup(0x20);
    at29_ = wiringPiI2CSetup(0x29);
  }
  // True when something at the address gives the model id. It cannot tell one chip from several
  // sharing the address.
  bool answersAt(int address) {
    int fd = wiringPiI2CSetup(address);
    return wiringPiI2CReadReg8(fd, reg::kModelId) == 0xEE;
  }
  // Wakes one chip, brings it up at 0x29 and moves it away; returns its driver.
  TinyDriver wake(RangeSensor sensor, int final_address) {
    // Keeps the lines already high as they are. Writing only the new bit would shut down the chips
    // woken earlier, and they would lose their addresses.
    int levels = wiringPiI2CRead(expander_);
    wiringPiI2CWrite(expander_, levels | (1 << sim::tofShutdownPin(sensor)));
    clockSleepUs(2'000);  // the chip boots in up to 1.2 ms
    TinyDriver d{at29_};
    // All of this goes to 0x29, so every other chip must be in shutdown or already moved;
    // otherwise it would take the same writes and the same new address.
    d.init();
    wiringPiI2CWriteReg8(at29_, reg::kSlaveAddress, final_address);
    d.fd = wiringPiI2CSetup(final_address);
    return d;
  }
  int expander_ = -1;
  int at29_ = -1;
};

TEST_F(TofTest, AllChipsBootAtTheDefaultAddressAndShutdownSilencesThem) {
  clockSleepUs(2'000);
  EXPECT_TRUE(answersAt(0x29)) << "the expander powers up released, so all four chips listen";
  wiringPiI2CWrite(expander_, 0x00);
  EXPECT_FALSE(answersAt(0x29));
  for (RangeSensor s :
       {RangeSensor::Front, RangeSensor::Left, RangeSensor::Right, RangeSensor::Back})
    EXPECT_TRUE(machine().tof(s).inShutdown());
}

TEST_F(TofTest, ReleasedChipNacksUntilItHasBooted) {
  wiringPiI2CWrite(expander_, 0x00);
  wiringPiI2CWrite(expander_, 1 << sim::tofShutdownPin(RangeSensor::Right));
  EXPECT_EQ(wiringPiI2CReadReg8(at29_, reg::kModelId), -1);
  // The full upper bound of the boot time, so the chip must answer from here on.
  clockSleepUs(1'200);
  EXPECT_EQ(wiringPiI2CReadReg8(at29_, reg::kModelId), 0xEE);
}

TEST_F(TofTest, WakeUpOneByOneGivesEachChipItsOwnAddressAndLeaves0x29Empty) {
  wiringPiI2CWrite(expander_, 0x00);
  const std::pair<RangeSensor, int> order[] = {{RangeSensor::Right, 0x32},
                                               {RangeSensor::Back, 0x31},
                                               {RangeSensor::Front, 0x30},
                                               {RangeSensor::Left, 0x39}};
  for (auto [sensor, address] : order) {
    wake(sensor, address);
    EXPECT_EQ(machine().tof(sensor).address(), address);
    EXPECT_FALSE(answersAt(0x29)) << "after moving the chip to " << address;
  }
  for (auto [sensor, address] : order) EXPECT_TRUE(answersAt(address)) << address;
  // Pulling a shutdown line low again loses the address: it comes back at 0x29.
  int levels = wiringPiI2CRead(expander_);
  // Only the back chip's line goes low and high again; the other three keep their levels and so
  // their addresses.
  wiringPiI2CWrite(expander_, levels & ~(1 << sim::tofShutdownPin(RangeSensor::Back)));
  wiringPiI2CWrite(expander_, levels);
  clockSleepUs(2'000);
  EXPECT_FALSE(answersAt(0x31));
  EXPECT_TRUE(answersAt(0x29));
}

TEST_F(TofTest, IdentityRegistersPagesAndWordByteOrder) {
  clockSleepUs(2'000);
  // Leaves only the front chip released, so what follows talks to one chip and can be checked
  // against its registers.
  wiringPiI2CWrite(expander_, 1 << sim::tofShutdownPin(RangeSensor::Front));
  clockSleepUs(2'000);
  EXPECT_EQ(wiringPiI2CReadReg8(at29_, 0xC1), 0xAA);
  EXPECT_EQ(wiringPiI2CReadReg16(at29_, reg::kModelId), 0xAAEE) << "SMBus words are low byte first";
  wiringPiI2CWriteReg8(at29_, reg::kPageSelect, 0x01);
  EXPECT_EQ(wiringPiI2CReadReg8(at29_, reg::kPageSelect), 0x01);
  EXPECT_EQ(wiringPiI2CReadReg8(at29_, reg::kStopVariable), 0x3C);
  wiringPiI2CWriteReg8(at29_, reg::kPageSelect, 0x07);
  // A zero is written and something else must come back: the chip answers the handshake itself
  // instead of returning the stored byte.
  wiringPiI2CWriteReg8(at29_, reg::kSpadHandshake, 0x00);
  EXPECT_NE(wiringPiI2CReadReg8(at29_, reg::kSpadHandshake), 0);
  EXPECT_EQ(wiringPiI2CReadReg8(at29_, reg::kSpadInfo), 0x88);
  // Back to page 0, where the two reg() checks below look for the bytes.
  wiringPiI2CWriteReg8(at29_, reg::kPageSelect, 0x00);
  wiringPiI2CWriteReg16(at29_, 0x51, 0x3412);  // low byte first: 0x51 = 0x12, 0x52 = 0x34
  EXPECT_EQ(machine().tof(RangeSensor::Front).reg(0, 0x51), 0x12);
  EXPECT_EQ(machine().tof(RangeSensor::Front).reg(0, 0x52), 0x34);
}

TEST_F(TofTest, MeasurementTimeFollowsTheTimingBudgetRegisters) {
  struct Case {
    uint8_t pre_period, final_period;
    int64_t budget_us;  // worked by hand from the chip's budget arithmetic
  };
  const Case cases[] = {{0x06, 0x04, 31'372}, {0x08, 0x06, 40'326}};
  wiringPiI2CWrite(expander_, 1 << sim::tofShutdownPin(RangeSensor::Front));
  clockSleepUs(2'000);
  wiringPiI2CWriteReg8(at29_, reg::kSequenceConfig, 0xE8);
  for (const Case& c : cases) {
    wiringPiI2CWriteReg8(at29_, reg::kPreRangePeriod, c.pre_period);
    wiringPiI2CWriteReg8(at29_, reg::kFinalRangePeriod, c.final_period);
    EXPECT_EQ(machine().tof(RangeSensor::Front).measurementTimeNs(), c.budget_us * 1000);
  }
  sim::MachineConfig config;
  config.tof.budget_from_registers = false;
  // Replaces the whole machine. The bus handles were opened before this, so only the model is
  // asked from here on.
  build(config);
  EXPECT_EQ(machine().tof(RangeSensor::Front).measurementTimeNs(), 33'000'000);
}

TEST_F(TofTest, SingleShotTakesItsMeasurementTimeInSimulatedTime) {
  wiringPiI2CWrite(expander_, 0x00);
  TinyDriver d = wake(RangeSensor::Front, 0x30);
  d.startRanging();
  // Taken after the start has been written, so the cost of the preamble is not counted as
  // measuring time.
  int64_t start = now();
  int64_t taken = -1;
  int64_t ready = -1;
  // The 100 ms limit ends the loop if the chip never finishes; ready then stays -1 and the lower
  // bound below fails.
  while (ready < 0 && now() - start < 100'000'000) {
    if (taken < 0 && (wiringPiI2CReadReg8(d.fd, reg::kSysrangeStart) & 1) == 0) taken = now();
    if (wiringPiI2CReadReg8(d.fd, reg::kInterruptStatus) & 0x07) ready = now();
    clockSleepUs(100);
  }
  int64_t budget = machine().tof(RangeSensor::Front).measurementTimeNs();
  EXPECT_GT(taken - start, 0);
  EXPECT_LT(taken - start, 1'000'000);
  EXPECT_GE(ready - start, budget - 1'000'000) << "a poll costs up to about 1 ms here";
  EXPECT_LE(ready - start, budget + 1'000'000);
  EXPECT_EQ(wiringPiI2CReadReg8(d.fd, reg::kRangeStatus) >> 3, sim::Vl53l0x::kStatusValid);
  wiringPiI2CWriteReg8(d.fd, reg::kInterruptClear, 0x01);
  EXPECT_EQ(wiringPiI2CReadReg8(d.fd, reg::kInterruptStatus), 0);
}

TEST_F(TofTest, RangesFollowTheWorldUpToTheChipsLimit) {
  struct Case {
    double true_mm;
    bool long_range;
    int reading;
  };
  const Case cases[] = {
      {150.0, false, 150},
      {87.4, false, 87},
      {1199.0, false, 1199},
      {1500.0, false, 8190},
      {1500.0, true, 1500},
      {2500.0, true, 8190},
      {std::numeric_limits<double>::infinity(), true, 8190},
  };
  wiringPiI2CWrite(expander_, 0x00);
  TinyDriver d = wake(RangeSensor::Left, 0x39);
  for (const Case& c : cases) {
    // The signal limit and both periods are set anew for each case, because the registers keep
    // their values from one case to the next. The same 1500 mm gives 8190 with the short settings
    // and 1500 with the long ones.
    uint8_t limit_low = c.long_range ? 0x0C : 0x20;
    wiringPiI2CWriteReg8(d.fd, reg::kSignalRateLimit + 1, limit_low);
    wiringPiI2CWriteReg8(d.fd, reg::kPreRangePeriod, c.long_range ? 0x08 : 0x06);
    wiringPiI2CWriteReg8(d.fd, reg::kFinalRangePeriod, c.long_range ? 0x06 : 0x04);
    world_.ranges[static_cast<int>(RangeSensor::Left)] = c.true_mm;
    EXPECT_EQ(d.range(), c.reading) << c.true_mm << (c.long_range ? " long" : "");
  }
  // The last case left the world at infinity, so reading 77 shows that the set distance goes
  // before the world's.
  machine().tof(RangeSensor::Left).setDistance(77.0);
  EXPECT_EQ(d.range(), 77);
}

TEST_F(TofTest, FaultSwitchesGiveTheDriversFailureValues) {
  wiringPiI2CWrite(expander_, 0x00);
  TinyDriver d = wake(RangeSensor::Front, 0x30);
  sim::Vl53l0x& chip = machine().tof(RangeSensor::Front);
  // A good reading first, so the failures below come from the switches and not from the set-up.
  EXPECT_EQ(d.range(), 150);

  chip.setStartNeverTaken(true);
  int64_t start = now();
  EXPECT_EQ(d.range(), -1);
  EXPECT_GE(now() - start, 250'000'000) << "51 polls 5 ms apart";
  chip.setStartNeverTaken(false);

  chip.setNeverFinishes(true);
  EXPECT_EQ(d.range(), 65535);
  chip.setNeverFinishes(false);
  // range() gave up before its own clear, so the interrupt is cleared here.
  wiringPiI2CWriteReg8(d.fd, reg::kInterruptClear, 0x01);

  chip.setAnswering(false);
  EXPECT_EQ(wiringPiI2CReadReg8(d.fd, reg::kModelId), -1);
  EXPECT_EQ(d.range(), -1) << "a missing chip reads -1, whose bit 0 never clears";
}

TEST_F(TofTest, ChipThatBootsSlowerThanTheDriverWaitsStillNacks) {
  wiringPiI2CWrite(expander_, 0x00);
  // Set while the chip is still in shutdown, since the boot begins with the release below. After 2
  // ms it must still be silent; after 52 ms the 50 ms are over.
  machine().tof(RangeSensor::Right).setBootTimeNs(50'000'000);
  wiringPiI2CWrite(expander_, 1 << sim::tofShutdownPin(RangeSensor::Right));
  clockSleepUs(2'000);
  EXPECT_EQ(wiringPiI2CReadReg8(at29_, reg::kModelId), -1);
  clockSleepUs(50'000);
  EXPECT_EQ(wiringPiI2CReadReg8(at29_, reg::kModelId), 0xEE);
}

TEST_F(TofTest, RangingWithoutTheSetUpItReliesOnGivesAnInvalidResult) {
  wiringPiI2CWrite(expander_, 0x00);
  wiringPiI2CWrite(expander_, 1 << sim::tofShutdownPin(RangeSensor::Front));
  clockSleepUs(2'000);
  TinyDriver raw{at29_};
  // The value the chip really holds, so the missing calibration is what remains to spoil the
  // result.
  raw.stop = 0x3C;
  EXPECT_EQ(raw.range(), 8190) << "no reference calibration since boot";
  EXPECT_FALSE(machine().tof(RangeSensor::Front).setupProblems().empty());

  TinyDriver d{at29_};
  d.init();
  EXPECT_EQ(d.range(), 150);
  // The problems noted for the raw attempt must be gone after a properly prepared measurement,
  // without a reboot in between.
  EXPECT_TRUE(machine().tof(RangeSensor::Front).setupProblems().empty());
  EXPECT_EQ(d.range(false), 8190) << "stop variable not written back before the start";
  d.stop ^= 0xFF;
  EXPECT_EQ(d.range(), 8190) << "another chip's stop variable written back";
}

TEST(TofNoise, SameSeedSameReadingsOtherSeedOthers) {
  auto readings = [](uint64_t seed) {
    simtest::ScriptedPhysics world;
    sim::MachineConfig config;
    config.seed = seed;
    // The driver below neither calibrates nor writes the preamble, which the strict model would
    // answer with 8190 each time.
    config.tof.strict_setup = false;
    sim::Machine m(world, config);
    sim::installMachine(&m);
    clockSleepUs(2'000);
    int expander = wiringPiI2CSetup(0x20);
    wiringPiI2CWrite(expander, 1 << sim::tofShutdownPin(RangeSensor::Front));
    clockSleepUs(2'000);
    TinyDriver d{wiringPiI2CSetup(0x29)};
    std::vector<int> out;
    for (int i = 0; i < 30; ++i) out.push_back(d.range(false));
    // The machine is a local of this lambda, so it must be uninstalled before it goes out of
    // scope.
    sim::installMachine(nullptr);
    return out;
  };
  std::vector<int> a = readings(7);
  EXPECT_EQ(a, readings(7));
  EXPECT_NE(a, readings(8));
  double sum = 0;
  for (int v : a) sum += v;
  EXPECT_NEAR(sum / a.size(), 150.0, 3.0);
  // Noise must really be present: thirty equal readings of 150 would satisfy the mean above just
  // as well.
  EXPECT_NE(*std::min_element(a.begin(), a.end()), *std::max_element(a.begin(), a.end()));
}

}  // namespace
