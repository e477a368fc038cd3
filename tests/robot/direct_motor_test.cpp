// PWM motors and the wheel-counter board of the direct-wired back-end.
#include <gtest/gtest.h>

#include "fakes/fake_i2c.h"
#include "fakes/fake_pwm.h"
#include "robot/8-motor.h"
#include "robot/8-vomega.h"

using fake::Op;
using fake::PwmWrite;
using fake::Transfer;

namespace {

// The writes are listed in the order in which they must reach the pins, each as pin and duty.
struct DriveCase {
  int motor;
  int speed;
  std::vector<PwmWrite> writes;
  float direction;  // the wheel's direction cell afterwards (starts at +1)
};

void PrintTo(const DriveCase& c, std::ostream* os) {
  *os << "motor " << c.motor << " speed " << c.speed;
}

class Drive8 : public testing::TestWithParam<DriveCase> {};

// The opposite pin gets 0 before the duty goes out, so at a reversal the two pins of one wheel do
// not carry duty together. The write log is emptied after set-up, which leaves the writes of this
// one command.
TEST_P(Drive8, WritesTheOffPinFirstAndRecordsTheDirection) {
  const DriveCase c = GetParam();
  MOTORInit8();
  fake::pwm().writes.clear();
  EXPECT_EQ(MOTORDrive8(c.motor, c.speed), 0);
  EXPECT_EQ(fake::pwm().writes, c.writes);
  EXPECT_EQ((c.motor == 1 ? v_des_L : v_des_R).load(), c.direction);
}

// The wheels are mirrored: forward is pin 1 for motor 1 but pin 4 for motor 2. Speeds beyond 100
// are limited, so 150 and -250 both give a duty of 100, and the sign goes to the direction cell as
// +1 or -1.
INSTANTIATE_TEST_SUITE_P(Cases, Drive8,
                         testing::Values(DriveCase{1, 150, {{2, 0}, {1, 100}}, 1.0f},
                                         DriveCase{1, -40, {{1, 0}, {2, 40}}, -1.0f},
                                         DriveCase{1, 0, {{2, 0}, {1, 0}}, 1.0f},
                                         DriveCase{2, -30, {{4, 0}, {3, 30}}, -1.0f},
                                         DriveCase{2, -250, {{4, 0}, {3, 100}}, -1.0f},
                                         DriveCase{2, 55, {{3, 0}, {4, 55}}, 1.0f}));

// The number is refused before set-up begins, so neither a pin nor the bus sees a write.
TEST(Motor8, OtherMotorNumberChangesNothing) {
  EXPECT_EQ(MOTORDrive8(3, 50), 1);
  EXPECT_TRUE(fake::pwm().writes.empty());
  EXPECT_TRUE(fake::bus().log.empty());
}

// While VWActive is set, v_des_L and v_des_R hold the controller's wanted speeds. A drive command
// that wrote its +1 or -1 there would replace the controller's target of 7.5.
TEST(Motor8, ActiveControllerKeepsItsDesiredSpeeds) {
  MOTORInit8();
  v_des_L = 7.5f;
  VWActive = 1;
  MOTORDrive8(1, -20);
  EXPECT_EQ(v_des_L.load(), 7.5f);
}

// The counters give no sign of their own, so a wheel rolling out after a stop still needs the
// direction of its last command.
TEST(Motor8, ZeroSpeedKeepsTheLastDirection) {
  MOTORInit8();
  MOTORDrive8(2, -30);
  MOTORDrive8(2, 0);
  EXPECT_EQ(v_des_R.load(), -1.0f);
}

// The first write sets all lines of the data port high, as a PCF8574 needs before they can serve
// as inputs. The control port then goes 0xFF, 0xF7, 0xFF, which pulses bit 3 low and clears the
// counters. The second call finds the set-up done and creates nothing.
TEST(Motor8, SetUpCreatesThePinsAndClearsTheBoard) {
  MOTORInit8();
  EXPECT_EQ(fake::pwm().setups, 1);
  EXPECT_EQ(fake::pwm().created, (std::vector<int>{2, 1, 3, 4}));
  const std::vector<Transfer> expected = {{0x27, Op::Write, 0, 0xFF},
                                          {0x21, Op::Write, 0, 0xFF},
                                          {0x21, Op::Write, 0, 0xF7},
                                          {0x21, Op::Write, 0, 0xFF}};
  EXPECT_EQ(fake::bus().log, expected);
  MOTORInit8();
  EXPECT_EQ(fake::pwm().setups, 1);
}

// The layer goes on without an output that cannot be made, and counts it for the account of
// what is missing.
TEST(Motor8, SetUpCountsTheOutputsItCouldNotCreate) {
  fake::pwm().refused = {2, 4};
  MOTORInit8();
  EXPECT_EQ(MOTORPwmMissing, 2);
  EXPECT_EQ(fake::pwm().created, (std::vector<int>{1, 3}));
}

// There is no set-up before this, so the log holds the writes of the stop alone, in the order in
// which set-up creates the pins.
TEST(Motor8, StopWritesZeroToAllPinsInOrder) {
  MOTORStop8();
  const std::vector<PwmWrite> expected = {{2, 0}, {1, 0}, {3, 0}, {4, 0}};
  EXPECT_EQ(fake::pwm().writes, expected);
}

// Each count is read as two bytes, the upper first, and each byte arrives with its bits in reverse
// order. For 0x8001 the upper 0x80 shows as 0x01 and the lower 0x01 as 0x80. The result is
// unsigned: 32769, not a negative number.
TEST(Counter8, RawReadLatchesSelectsAndReversesTheBits) {
  MOTORInit8();
  fake::bus().log.clear();
  fake::bus().counter.count_a = 0x1234;
  EXPECT_EQ(ENCODERGetA8(), 0x1234);
  fake::bus().counter.count_b = 0x8001;
  // Marks where the second read starts in the log, so that the data bytes checked below belong to
  // B alone.
  const size_t from = fake::bus().log.size();
  EXPECT_EQ(ENCODERGetB8(), 32769);
  // The data port read the upper byte as 0x01 and the lower as 0x80.
  const std::vector<Transfer> data = fake::bus().transfersTo(0x27, from);
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(data[0].value, 0x01);
  EXPECT_EQ(data[1].value, 0x80);
  const std::vector<Transfer> control = fake::bus().transfersTo(0x21);
  std::vector<int> written;
  for (const Transfer& t : control) written.push_back(t.value);
  // Each read first pulses bit 2 low (0xFB, 0xFF) to latch the count, so that both bytes come from
  // the same moment. One select line then goes low per byte: 0xDF and 0xEF for A, 0x7F and 0xBF
  // for B.
  EXPECT_EQ(written, (std::vector<int>{0xFB, 0xFF, 0xDF, 0xEF, 0xFB, 0xFF, 0x7F, 0xBF}));
}

// Without set-up the handle is -1 and each byte reads as 0xFF, the value of a failed transfer, so
// the count becomes 0xFFFF.
TEST(Counter8, UnsetBoardReadsAllOnes) {
  EXPECT_EQ(ENC_DATA_FD.load(), -1);
  EXPECT_EQ(ENCODERGetA8(), 65535);
}

// The counts only go up, and the sign comes from the wanted direction. After a reversal the 520
// pulses belong mostly to the old direction, so they are dropped and both wheels restart from 0.
// The next 30 pulses then read as -30.
TEST(Counter8, DirectionChangeClearsAndRestartsBothCounts) {
  MOTORInit8();
  int left = 0;
  int right = 0;
  fake::bus().counter.count_a = 500;
  fake::bus().counter.count_b = 40;
  ENCODERglobal8(left, right);
  EXPECT_EQ(left, 500);
  EXPECT_EQ(right, 40);

  MOTORDrive8(1, -20);  // the left command turns negative
  fake::bus().counter.count_a = 520;
  const int clears = fake::bus().counter.clears;
  ENCODERglobal8(left, right);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 0);
  EXPECT_EQ(fake::bus().counter.clears, clears + 1);

  fake::bus().counter.count_a = 30;
  ENCODERglobal8(left, right);
  EXPECT_EQ(left, -30);
  EXPECT_EQ(right, 0);
}

// A change needs opposite signs, and 0 is opposite to neither. The same 12 raw pulses therefore
// read as 12 at speed 0 and as -12 at -3, with no clear between. The clears are counted after the
// first call, which has itself moved the right wheel from forward to negative.
TEST(Counter8, ZeroDesiredSpeedIsNoChangeOfDirection) {
  MOTORInit8();
  int left = 0;
  int right = 0;
  VWActive = 1;
  v_des_R = -4.0f;
  ENCODERglobal8(left, right);
  v_des_R = 0.0f;  // negative to 0: no change, pulses count upwards
  fake::bus().counter.count_b = 12;
  const int clears = fake::bus().counter.clears;
  ENCODERglobal8(left, right);
  EXPECT_EQ(right, 12);
  v_des_R = -3.0f;  // 0 to negative: no change either
  ENCODERglobal8(left, right);
  EXPECT_EQ(right, -12);
  EXPECT_EQ(fake::bus().counter.clears, clears);
}

// Reads return the values the controller stored last and leave the bus alone, as the empty log
// shows. A number other than 1 gives the right wheel's value.
TEST(Counter8, ReadGivesAcurrentForOneAndBcurrentOtherwise) {
  VWInitialised = 1;  // the controller counts as started: no period needed here
  Acurrent = 11;
  Bcurrent = -22;
  EXPECT_EQ(ENCODERRead8(1), 11);
  EXPECT_EQ(ENCODERRead8(2), -22);
  EXPECT_EQ(ENCODERRead8(7), -22);
  EXPECT_TRUE(fake::bus().log.empty());
}

}  // namespace
