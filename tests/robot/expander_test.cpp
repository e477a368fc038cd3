// Port-expander access: one plain byte transfer per operation, read-modify-write for a pin.
#include <gtest/gtest.h>

#include "fakes/fake_i2c.h"
#include "robot/8-PCF8574.h"

using fake::Op;
using fake::Transfer;

namespace {

// The fake bus keeps the state of the expander at this address in expander_latch[0], which the
// tests set and read directly.
constexpr int kAddress = 0x20;

// The field present is the byte the port holds before the call, and written is the whole byte that
// must go back.
struct SetPinCase {
  int present;
  int pin;
  int value;
  int written;
};

void PrintTo(const SetPinCase& c, std::ostream* os) {
  *os << "port " << c.present << " pin " << c.pin << " value " << c.value;
}

class SetPin : public testing::TestWithParam<SetPinCase> {};

// A pin cannot be written alone, so the other seven bits have to come from a fresh read. The exact
// list of two transfers rules out a second read or an extra write in between.
TEST_P(SetPin, ReadsOnceThenWritesTheChangedByte) {
  const SetPinCase c = GetParam();
  const int handle = PCFInit(kAddress);
  fake::bus().expander_latch[0] = c.present;
  PCFSetPin(handle, c.pin, c.value);
  const std::vector<Transfer> expected = {{kAddress, Op::Read, 0, c.present},
                                          {kAddress, Op::Write, 0, c.written}};
  EXPECT_EQ(fake::bus().transfersTo(kAddress), expected);
}

// Pin 4 is the mask 0x10: setting it in 0x00 gives 0x10, clearing it in 0xFF gives 0xEF. Pins
// outside 0 to 7 have an empty mask, so 0x5A is read and written back unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, SetPin,
                         testing::Values(SetPinCase{0x00, 4, 1, 0x10}, SetPinCase{0xFF, 4, 0, 0xEF},
                                         SetPinCase{0x5A, 8, 1, 0x5A},
                                         SetPinCase{0x5A, 31, 0, 0x5A},
                                         SetPinCase{0x5A, -1, 1, 0x5A},
                                         SetPinCase{0x81, 7, 0, 0x01},
                                         SetPinCase{0x80, 0, 1, 0x81}));

// The port is one byte wide, so bit 8 of 0x1F7 is dropped and 0xF7 goes out.
TEST(Expander, PortWriteKeepsTheLowEightBits) {
  const int handle = PCFInit(kAddress);
  PCFSetPort(handle, 0x1F7);
  EXPECT_EQ(fake::bus().expander_latch[0], 0xF7);
}

// 0x08 has bit 3 alone set. A pin number beyond 7 reads as 0 and not as an error.
TEST(Expander, PinReadSelectsItsBit) {
  const int handle = PCFInit(kAddress);
  fake::bus().expander_latch[0] = 0x08;
  EXPECT_EQ(PCFGetPin(handle, 3), 1);
  EXPECT_EQ(PCFGetPin(handle, 2), 0);
  EXPECT_EQ(PCFGetPin(handle, 9), 0);
  EXPECT_EQ(PCFGetPort(handle), 0x08);
}

// A failed transfer gives 255, the same as a port with all lines high, so a caller cannot tell the
// two apart by the value. A handle of -1 ends the same way.
TEST(Expander, FailedReadLooksAllHigh) {
  // No device answers at 0x25; the set-up still gives a handle, the transfers fail.
  const int handle = PCFInit(0x25);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(PCFGetPort(handle), 255);
  EXPECT_EQ(PCFGetPin(handle, 5), 1);
  EXPECT_EQ(PCFGetPort(-1), 255);
}

// Without the bus itself there is no handle at all, unlike a silent device, which shows up at the
// first transfer.
TEST(Expander, MissingBusGivesMinusOneHandle) {
  fake::bus().present = false;
  EXPECT_EQ(PCFInit(kAddress), -1);
}

}  // namespace
