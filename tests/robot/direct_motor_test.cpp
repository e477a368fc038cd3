// PWM motors and the wheel-counter board of the direct-wired back-end, on the simulated
// machine's PWM pins, expanders and counter board.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "rig/sim_robot.h"
#include "robot/8-motor.h"
#include "robot/8-vomega.h"

namespace {

using rig::Wheel;
using sim::I2cKind;

struct PwmWrite {
  int pin;
  int value;
  bool operator==(const PwmWrite&) const = default;
};

void PrintTo(const PwmWrite& w, std::ostream* os) {
  *os << "pin " << w.pin << " <- " << w.value;
}

// Both logs record before a test calls the driver. A test takes a mark, which is just the log's
// current length, acts, and then compares only the entries added after it.
class Direct : public testing::Test {
 protected:
  void SetUp() override {
    rig::SimRobot& robot = rig::SimRobot::install(8);
    robot.machine().pwm().setRecording(true);
    robot.machine().bus().setRecording(true);
  }
  static sim::Machine& machine() { return rig::robot().machine(); }
  // PWM writes (creations included) since `from`.
  static std::vector<PwmWrite> pwmWrites(size_t from = 0) {
    const std::vector<sim::PwmWrite>& log = machine().pwm().writes();
    std::vector<PwmWrite> out;
    for (size_t i = from; i < log.size(); ++i) out.push_back({log[i].pin, log[i].value});
    return out;
  }
  static size_t pwmMark() { return machine().pwm().writes().size(); }
  static size_t busMark() { return machine().bus().transfers().size(); }
  // The bytes written to (or read from) one expander since `from`.
  static std::vector<int> bytes(int address, I2cKind kind, size_t from = 0) {
    const std::vector<sim::I2cTransfer>& log = machine().bus().transfers();
    std::vector<int> out;
    for (size_t i = from; i < log.size(); ++i) {
      // Filters by one direction, so the order of the bytes holds but how reads and writes
      // interleave is not seen.
      if (log[i].address == address && log[i].kind == kind) out.push_back(log[i].value);
    }
    return out;
  }
};

class Motor8 : public Direct {};
class Counter8 : public Direct {};

struct DriveCase {
  int motor;
  int speed;
  // In order; the last entry must be the pin that drives, because the test takes the expected duty
  // from it.
  std::vector<PwmWrite> writes;
  float direction;  // the wheel's direction cell afterwards (starts at +1)
};

void PrintTo(const DriveCase& c, std::ostream* os) {
  *os << "motor " << c.motor << " speed " << c.speed;
}

class Drive8 : public Direct, public testing::WithParamInterface<DriveCase> {};

TEST_P(Drive8, WritesTheOffPinFirstAndRecordsTheDirection) {
  const DriveCase c = GetParam();
  MOTORInit8();
  const size_t from = pwmMark();
  EXPECT_EQ(MOTORDrive8(c.motor, c.speed), 0);
  EXPECT_EQ(pwmWrites(from), c.writes);
  EXPECT_EQ((c.motor == 1 ? v_des_L : v_des_R).load(), c.direction);
  const Wheel wheel = c.motor == 1 ? Wheel::Left : Wheel::Right;
  // The log holds only magnitudes, so the sign comes from the speed: motor 2 at -250 ends with 100
  // on pin 3 and a net duty of -100.
  EXPECT_EQ(rig::robot().world().netDuty(wheel), c.writes.back().value * (c.speed < 0 ? -1 : 1))
      << "the H-bridge sees it";
}

// Speeds beyond 100 either way are clamped, so 150 gives 100. The pins are mirrored: motor 1 goes
// forward on pin 1 and back on 2, motor 2 forward on 4 and back on 3. Speed 0 takes the forward
// order.
INSTANTIATE_TEST_SUITE_P(Cases, Drive8,
                         testing::Values(DriveCase{1, 150, {{2, 0}, {1, 100}}, 1.0f},
                                         DriveCase{1, -40, {{1, 0}, {2, 40}}, -1.0f},
                                         DriveCase{1, 0, {{2, 0}, {1, 0}}, 1.0f},
                                         DriveCase{2, -30, {{4, 0}, {3, 30}}, -1.0f},
                                         DriveCase{2, -250, {{4, 0}, {3, 100}}, -1.0f},
                                         DriveCase{2, 55, {{3, 0}, {4, 55}}, 1.0f}));

TEST_F(Motor8, OtherMotorNumberChangesNothing) {
  // No MOTORInit8 comes first, so a set-up made before the motor number is checked would show up
  // here.
  EXPECT_EQ(MOTORDrive8(3, 50), 1);
  EXPECT_TRUE(pwmWrites().empty());
  EXPECT_FALSE(machine().pwm().isSetUp()) << "not even the set-up";
  EXPECT_TRUE(machine().bus().transfers().empty());
}

TEST_F(Motor8, ActiveControllerKeepsItsDesiredSpeeds) {
  MOTORInit8();
  v_des_L = 7.5f;
  // While this is set the drive call leaves v_des_L alone; otherwise -20 would have stored -1 over
  // the 7.5.
  VWActive = 1;
  MOTORDrive8(1, -20);
  EXPECT_EQ(v_des_L.load(), 7.5f);
}

TEST_F(Motor8, ZeroSpeedKeepsTheLastDirection) {
  MOTORInit8();
  MOTORDrive8(2, -30);
  // Zero has no sign to store, so the -1 left by -30 stays.
  MOTORDrive8(2, 0);
  EXPECT_EQ(v_des_R.load(), -1.0f);
}

TEST_F(Motor8, SetUpCreatesThePinsAndClearsTheBoard) {
  MOTORInit8();
  EXPECT_TRUE(machine().pwm().isSetUp());
  EXPECT_EQ(pwmWrites(), (std::vector<PwmWrite>{{2, 0}, {1, 0}, {3, 0}, {4, 0}}))
      << "created in this order at duty 0";
  for (int pin : {1, 2, 3, 4}) EXPECT_TRUE(machine().pwm().exists(pin)) << pin;
  EXPECT_EQ(bytes(0x27, I2cKind::SendByte), (std::vector<int>{0xFF}));
  // 0xF7 pulls bit 3 low and 0xFF raises it again: that is the clear pulse of the counters.
  EXPECT_EQ(bytes(0x21, I2cKind::SendByte), (std::vector<int>{0xFF, 0xF7, 0xFF}));
  const size_t pwm = pwmMark();
  const size_t bus = busMark();
  // A second set-up has to be a no-op: no pin is created and no count cleared again.
  MOTORInit8();
  EXPECT_EQ(pwmMark(), pwm);
  EXPECT_EQ(busMark(), bus);
}

// The layer goes on without an output that cannot be made, and counts it for the account of
// what is missing.
TEST_F(Motor8, SetUpCountsTheOutputsItCouldNotCreate) {
  sim::PwmPins& pins = machine().pwm();
  pins.setUp();
  // Taking pin 2 first makes the driver's own creation of it fail, while the other three must
  // still follow. The mark comes after, so this creation is not in the list.
  ASSERT_EQ(pins.create(2, 0, 100, 0), 0);  // held elsewhere already
  const size_t from = pwmMark();
  MOTORInit8();
  EXPECT_EQ(MOTORPwmMissing, 1);
  EXPECT_EQ(pwmWrites(from), (std::vector<PwmWrite>{{1, 0}, {3, 0}, {4, 0}}));
}

TEST_F(Motor8, StopWritesZeroToAllPinsInOrder) {
  MOTORInit8();
  MOTORDrive8(1, 50);
  MOTORDrive8(2, -50);
  const size_t from = pwmMark();
  MOTORStop8();
  EXPECT_EQ(pwmWrites(from), (std::vector<PwmWrite>{{2, 0}, {1, 0}, {3, 0}, {4, 0}}));
  EXPECT_EQ(rig::robot().world().netDuty(Wheel::Left), 0);
  EXPECT_EQ(rig::robot().world().netDuty(Wheel::Right), 0);
}

TEST_F(Counter8, RawReadLatchesSelectsAndReversesTheBits) {
  MOTORInit8();
  rig::robot().world().turn(Wheel::Left, 0x1234);
  rig::robot().world().turn(Wheel::Right, 0x8001);
  const size_t from = busMark();
  EXPECT_EQ(ENCODERGetA8(), 0x1234);
  const size_t b_from = busMark();
  EXPECT_EQ(ENCODERGetB8(), 32769);
  // The data port read the upper byte 0x80 as 0x01 and the lower byte 0x01 as 0x80.
  EXPECT_EQ(bytes(0x27, I2cKind::ReceiveByte, b_from), (std::vector<int>{0x01, 0x80}));
  // Each read first pulses bit 2 low (0xFB, 0xFF) to latch the counts, then selects the two bytes
  // in turn: 0xDF and 0xEF for A, 0x7F and 0xBF for B.
  EXPECT_EQ(bytes(0x21, I2cKind::SendByte, from),
            (std::vector<int>{0xFB, 0xFF, 0xDF, 0xEF, 0xFB, 0xFF, 0x7F, 0xBF}));
}

TEST_F(Counter8, UnsetBoardReadsAllOnes) {
  EXPECT_EQ(ENC_DATA_FD.load(), -1);
  // Without a board handle both bytes read as 0xFF, which bit reversal leaves unchanged: 0xFFFF is
  // 65535.
  EXPECT_EQ(ENCODERGetA8(), 65535);
}

TEST_F(Counter8, DirectionChangeClearsAndRestartsBothCounts) {
  MOTORInit8();
  rig::ScriptedWorld& world = rig::robot().world();
  int left = 0;
  int right = 0;
  world.turn(Wheel::Left, 500);
  world.turn(Wheel::Right, 40);
  ENCODERglobal8(left, right);
  EXPECT_EQ(left, 500);
  EXPECT_EQ(right, 40);

  MOTORDrive8(1, -20);  // the left command turns negative
  world.turn(Wheel::Left, 20);
  const size_t from = busMark();
  // The sign of v_des_L went from +1 to -1, so this call clears the board and reports 0 for both
  // wheels. The 20 pulses just made and the right wheel's 40 are dropped.
  ENCODERglobal8(left, right);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 0);
  const std::vector<int> control = bytes(0x21, I2cKind::SendByte, from);
  EXPECT_EQ(std::count(control.begin(), control.end(), 0xF7), 1) << "one clear pulse";

  world.turn(Wheel::Left, -30);
  ENCODERglobal8(left, right);
  EXPECT_EQ(left, -30) << "the board counted from the clear";
  EXPECT_EQ(right, 0);
}

TEST_F(Counter8, ZeroDesiredSpeedIsNoChangeOfDirection) {
  MOTORInit8();
  int left = 0;
  int right = 0;
  VWActive = 1;
  v_des_R = -4.0f;
  ENCODERglobal8(left, right);
  v_des_R = 0.0f;  // negative to 0: no change, pulses count upwards
  rig::robot().world().turn(Wheel::Right, 12);
  // Marked after the first call, so that only the steps through 0 are checked for clear pulses.
  const size_t from = busMark();
  ENCODERglobal8(left, right);
  EXPECT_EQ(right, 12);
  // The same 12 pulses now read as -12, since the sign is applied at reading time and the count
  // itself is kept.
  v_des_R = -3.0f;  // 0 to negative: no change either
  ENCODERglobal8(left, right);
  EXPECT_EQ(right, -12);
  const std::vector<int> control = bytes(0x21, I2cKind::SendByte, from);
  EXPECT_EQ(std::count(control.begin(), control.end(), 0xF7), 0) << "no clear pulse";
}

TEST_F(Counter8, ReadGivesAcurrentForOneAndBcurrentOtherwise) {
  VWInitialised = 1;  // the controller counts as started: no period needed here
  Acurrent = 11;
  Bcurrent = -22;
  EXPECT_EQ(ENCODERRead8(1), 11);
  EXPECT_EQ(ENCODERRead8(2), -22);
  EXPECT_EQ(ENCODERRead8(7), -22);
  EXPECT_TRUE(machine().bus().transfers().empty());
}

}  // namespace
