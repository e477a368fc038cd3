// The expanders and the counter board, driven through the wiringPi I2C calls as the robot
// layer drives them.
#include <cerrno>

#include "machine_fixture.h"
#include "platform/wiringPiI2C.h"
#include "sim/devices/counter_board.h"

namespace {

using namespace sim::counter_control;

class ExpanderTest : public simtest::MachineTest {};

TEST_F(ExpanderTest, ByteWrittenSetsTheLatchAndPinsReadQuasiBidirectionally) {
  struct Case {
    uint8_t written;
    uint8_t pulled_low;
    uint8_t reads;
  };
  // A pin reads its written bit unless the outside pulls it low: reads equals written &
  // ~pulled_low, so 0xF0 with 0x30 pulled gives 0xC0.
  const Case cases[] = {
      {0xFF, 0x00, 0xFF},                      // released pins read high
      {0x00, 0x00, 0x00},                      // driven low
      {0x0F, 0x00, 0x0F}, {0xFF, 0x12, 0xED},  // released but held low from outside: reads low
      {0xF0, 0x30, 0xC0}, {0x0F, 0xF0, 0x0F},  // pins driven low stay low whatever the outside does
  };
  int fd = wiringPiI2CSetup(0x20);
  ASSERT_GE(fd, 0);
  for (const Case& c : cases) {
    machine().tofShutdownPort().setPulledLow(c.pulled_low);
    EXPECT_EQ(wiringPiI2CWrite(fd, c.written), 0);
    EXPECT_EQ(machine().tofShutdownPort().latch(), c.written);
    EXPECT_EQ(wiringPiI2CRead(fd), c.reads)
        << std::hex << int(c.written) << " " << int(c.pulled_low);
  }
}

TEST_F(ExpanderTest, OnlyTheLowEightBitsAreWrittenAndRegisterCallsWriteEachByteInTurn) {
  int fd = wiringPiI2CSetup(0x21);
  // 0x1F7 loses its ninth bit and leaves 0xF7 in the latch.
  EXPECT_EQ(wiringPiI2CWrite(fd, 0x1F7), 0);
  EXPECT_EQ(machine().counterControlPort().latch(), 0xF7);
  // The port has no registers: the register number 0x12 lands in the latch first and the value
  // 0x34 overwrites it.
  EXPECT_EQ(wiringPiI2CWriteReg8(fd, 0x12, 0x34), 0);
  EXPECT_EQ(machine().counterControlPort().latch(), 0x34);
}

TEST_F(ExpanderTest, ByteTransferTakesItsWireTimeAt100kHz) {
  int fd = wiringPiI2CSetup(0x27);
  int64_t start = now();
  wiringPiI2CRead(fd);
  const sim::MachineTiming& t = machine().timing();
  // Address and data byte take nine clocks each with their acknowledge, start and stop one each:
  // 20 clocks of 10 µs are 200 µs, and the call overhead makes up the rest.
  EXPECT_EQ(now() - start, t.i2c_call_overhead_ns + 20 * t.i2c_scl_ns);  // 250 µs
}

TEST_F(ExpanderTest, FailuresGiveMinusOneWhileTheSetUpSucceeds) {
  int absent = wiringPiI2CSetup(0x4D);
  ASSERT_GE(absent, 0) << "selecting an address sends nothing, so it succeeds";
  EXPECT_EQ(wiringPiI2CRead(absent), -1);
  EXPECT_EQ(errno, EREMOTEIO);
  EXPECT_EQ(wiringPiI2CWrite(absent, 1), -1);
  EXPECT_EQ(wiringPiI2CRead(-1), -1);
  EXPECT_EQ(errno, EBADF);
  // Addresses have seven bits, so 0x7F is the last and 0x80 is refused at set-up.
  EXPECT_EQ(wiringPiI2CSetup(0x80), -1);

  int fd = wiringPiI2CSetup(0x20);
  // One failure is armed, so the first read uses it up and the second gets the released pins.
  machine().bus().failNextTransfers(1);
  EXPECT_EQ(wiringPiI2CRead(fd), -1);
  EXPECT_EQ(wiringPiI2CRead(fd), 0xFF);
  machine().tofShutdownPort().setAnswering(false);
  EXPECT_EQ(wiringPiI2CWrite(fd, 0), -1);
}

TEST_F(ExpanderTest, MachineWithAnIoBoardHasNoBus) {
  sim::MachineConfig config;
  config.wiring = sim::Wiring::IoBoard;
  // Here the set-up itself fails, whereas an absent part on a machine with a bus fails only at its
  // first transfer.
  build(config);
  EXPECT_EQ(wiringPiI2CSetup(0x4D), -1);
}

class CounterBoardTest : public simtest::MachineTest {
 protected:
  void SetUp() override {
    // The base installs the machine first; the platform calls below need one.
    MachineTest::SetUp();
    data_ = wiringPiI2CSetup(0x27);
    control_ = wiringPiI2CSetup(0x21);
    wiringPiI2CWrite(data_, 0xFF);  // release the bus lines so they can be read
    wiringPiI2CWrite(control_, kIdle);
  }
  // The raw data-port bytes of one counter, exactly as the robot layer reads them.
  std::pair<int, int> readPorts(uint8_t upper_select, uint8_t lower_select) {
    // One latch pulse freezes the count before either byte is read, so both bytes belong to the
    // same count even if pulses arrive between the two reads.
    wiringPiI2CWrite(control_, kLatch);
    wiringPiI2CWrite(control_, kIdle);
    wiringPiI2CWrite(control_, upper_select);
    int upper = wiringPiI2CRead(data_);
    wiringPiI2CWrite(control_, lower_select);
    int lower = wiringPiI2CRead(data_);
    return {upper, lower};
  }
  int readCount(sim::Wheel wheel) {
    auto [u, l] = wheel == sim::Wheel::Left ? readPorts(kSelectAHigh, kSelectALow)
                                            : readPorts(kSelectBHigh, kSelectBLow);
    // The port delivers each byte mirrored, so both are turned back before they are joined: 0x01
    // and 0x80 become 0x80 and 0x01, which is 0x8001.
    return sim::CounterBoard::reverseBits(static_cast<uint8_t>(u)) * 256 +
           sim::CounterBoard::reverseBits(static_cast<uint8_t>(l));
  }
  void clearPulse() {
    wiringPiI2CWrite(control_, kClear);
    wiringPiI2CWrite(control_, kIdle);
  }
  int data_ = -1;
  int control_ = -1;
};

TEST_F(CounterBoardTest, DataPortCarriesTheSelectedByteWithItsBitsReversed) {
  world_.pulses[1] = 32769;  // 0x8001
  auto [upper, lower] = readPorts(kSelectBHigh, kSelectBLow);
  EXPECT_EQ(upper, 0x01);
  EXPECT_EQ(lower, 0x80);
}

TEST_F(CounterBoardTest, CountsEachWheelsPulsesIn16BitsWrapping) {
  struct Case {
    uint64_t left, right;
    int want_left, want_right;
  };
  // Totals never fall from row to row, since the counters run on through the whole table. In the
  // last row 65543 - 65536 leaves 7 and 131073 - 2 * 65536 leaves 1.
  const Case cases[] = {
      {0, 0, 0, 0},
      {1, 2, 1, 2},
      {500, 250, 500, 250},
      {65535, 300, 65535, 300},
      {65536 + 7, 131072 + 1, 7, 1},
  };
  for (const Case& c : cases) {
    world_.pulses = {c.left, c.right};
    EXPECT_EQ(readCount(sim::Wheel::Left), c.want_left) << c.left;
    EXPECT_EQ(readCount(sim::Wheel::Right), c.want_right) << c.right;
  }
}

TEST_F(CounterBoardTest, OutputRegistersHoldTheLatchedCountUntilTheNextLatch) {
  world_.pulses = {100, 0};
  wiringPiI2CWrite(control_, kLatch);
  wiringPiI2CWrite(control_, kIdle);
  world_.pulses = {180, 0};
  // Selected without a new latch, so the 80 pulses since the first one must not show. The low byte
  // is enough, as 100 fits in it.
  wiringPiI2CWrite(control_, kSelectALow);
  EXPECT_EQ(sim::CounterBoard::reverseBits(static_cast<uint8_t>(wiringPiI2CRead(data_))), 100);
  EXPECT_EQ(readCount(sim::Wheel::Left), 180);
}

TEST_F(CounterBoardTest, ClearPulseZeroesBothCountersAndCountingGoesOn) {
  world_.pulses = {500, 400};
  EXPECT_EQ(readCount(sim::Wheel::Left), 500);
  wiringPiI2CWrite(control_, kClear);
  world_.pulses = {510, 410};  // pulses while the clear is held are lost
  wiringPiI2CWrite(control_, kIdle);
  EXPECT_EQ(readCount(sim::Wheel::Left), 0);
  EXPECT_EQ(readCount(sim::Wheel::Right), 0);
  // Counting resumes from the totals at release, 510 and 410, so 540 and 415 give 30 and 5.
  world_.pulses = {540, 415};
  EXPECT_EQ(readCount(sim::Wheel::Left), 30);
  EXPECT_EQ(readCount(sim::Wheel::Right), 5);
}

TEST_F(CounterBoardTest, WithNoByteSelectedTheBusReadsHigh) {
  world_.pulses = {0, 0};
  // Idle selects no output register, and SetUp left the data port released, so nothing pulls the
  // lines low.
  wiringPiI2CWrite(control_, kIdle);
  EXPECT_EQ(wiringPiI2CRead(data_), 0xFF);
}

}  // namespace
