// Port-expander access: one plain byte transfer per operation, read-modify-write for a pin,
// on the simulated machine's PCF8574s.
#include <gtest/gtest.h>

#include <vector>

#include "rig/sim_robot.h"
#include "robot/8-PCF8574.h"

namespace {

using sim::I2cKind;

constexpr int kAddress = 0x20;  // the shutdown-line expander: its pins only reach the sensors

struct Transfer {
  I2cKind kind;
  int value;
  bool operator==(const Transfer&) const = default;
};

void PrintTo(const Transfer& t, std::ostream* os) {
  *os << (t.kind == I2cKind::ReceiveByte ? "read " : "write ") << t.value;
}

class Expander : public testing::Test {
 protected:
  void SetUp() override { rig::SimRobot::install(8).machine().bus().setRecording(true); }
  static sim::Pcf8574& chip() { return rig::robot().machine().tofShutdownPort(); }
  static size_t mark() { return rig::robot().machine().bus().transfers().size(); }
  // The transfers at the expander since `from` (a mark).
  static std::vector<Transfer> transfers(size_t from = 0) {
    const std::vector<sim::I2cTransfer>& log = rig::robot().machine().bus().transfers();
    std::vector<Transfer> out;
    for (size_t i = from; i < log.size(); ++i) {
      if (log[i].address == kAddress) out.push_back({log[i].kind, log[i].value});
    }
    return out;
  }
};

struct SetPinCase {
  int latch;       // what the expander was last told
  int pulled_low;  // pins held low from outside
  int pin;
  int value;
  int read;  // what the pin read gives
  int written;
};

void PrintTo(const SetPinCase& c, std::ostream* os) {
  *os << "latch " << c.latch << " low " << c.pulled_low << " pin " << c.pin << " value " << c.value;
}

class SetPin : public Expander, public testing::WithParamInterface<SetPinCase> {};

TEST_P(SetPin, ReadsOnceThenWritesTheChangedByte) {
  const SetPinCase c = GetParam();
  const int handle = PCFInit(kAddress);
  PCFSetPort(handle, c.latch);
  chip().setPulledLow(static_cast<uint8_t>(c.pulled_low));
  const size_t from = mark();
  PCFSetPin(handle, c.pin, c.value);
  EXPECT_EQ(transfers(from), (std::vector<Transfer>{{I2cKind::ReceiveByte, c.read},
                                                    {I2cKind::SendByte, c.written}}));
  EXPECT_EQ(chip().latch(), c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetPin,
    testing::Values(SetPinCase{0x00, 0, 4, 1, 0x00, 0x10}, SetPinCase{0xFF, 0, 4, 0, 0xFF, 0xEF},
                    SetPinCase{0x5A, 0, 8, 1, 0x5A, 0x5A}, SetPinCase{0x5A, 0, 31, 0, 0x5A, 0x5A},
                    SetPinCase{0x5A, 0, -1, 1, 0x5A, 0x5A}, SetPinCase{0x81, 0, 7, 0, 0x81, 0x01},
                    SetPinCase{0x80, 0, 0, 1, 0x80, 0x81},
                    // A released pin held low reads 0 and is written
                    // back as 0: from then on it is driven low.
                    SetPinCase{0xFF, 0x01, 4, 0, 0xFE, 0xEE}));

TEST_F(Expander, PortWriteKeepsTheLowEightBits) {
  const int handle = PCFInit(kAddress);
  PCFSetPort(handle, 0x1F7);
  EXPECT_EQ(chip().latch(), 0xF7);
  EXPECT_EQ(transfers(), (std::vector<Transfer>{{I2cKind::SendByte, 0xF7}}));
}

TEST_F(Expander, PinReadSelectsItsBitOfThePinLevels) {
  const int handle = PCFInit(kAddress);
  PCFSetPort(handle, 0x0C);
  chip().setPulledLow(0x04);  // the levels, not the latch
  EXPECT_EQ(PCFGetPin(handle, 3), 1);
  EXPECT_EQ(PCFGetPin(handle, 2), 0);
  EXPECT_EQ(PCFGetPin(handle, 9), 0);
  EXPECT_EQ(PCFGetPort(handle), 0x08);
  const size_t from = mark();
  PCFGetPin(handle, 3);
  EXPECT_EQ(transfers(from), (std::vector<Transfer>{{I2cKind::ReceiveByte, 0x08}})) << "one read";
}

TEST_F(Expander, FailedReadLooksAllHigh) {
  // No device answers at 0x25; the set-up still gives a handle, the transfers fail.
  const int handle = PCFInit(0x25);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(PCFGetPort(handle), 255);
  EXPECT_EQ(PCFGetPin(handle, 5), 1);
  EXPECT_EQ(PCFGetPort(-1), 255);
  chip().setAnswering(false);  // a chip that stops acknowledging
  EXPECT_EQ(PCFGetPort(PCFInit(kAddress)), 255);
}

TEST(ExpanderWithoutBus, MissingBusGivesMinusOneHandle) {
  rig::SimRobot::install(7);  // the IO-board robot: no I2C bus device
  EXPECT_EQ(PCFInit(kAddress), -1);
}

}  // namespace
