// The PWM pins behind the motors, and the machine as the back-end finds it.
#include "machine_fixture.h"
#include "platform/clock.h"
#include "platform/softPwm.h"
#include "platform/wiringPi.h"
#include "platform/wiringPiI2C.h"

namespace {

class PwmTest : public simtest::MachineTest {
 protected:
  void createMotorPins() {
    wiringPiSetup();
    for (int pin : {2, 1, 3, 4}) ASSERT_EQ(softPwmCreate(pin, 0, 100), 0);
  }
};

TEST_F(PwmTest, MotorPinsDriveTheHBridgesOfBothWheels) {
  createMotorPins();
  struct Case {
    int pin, value;
    std::array<int, 2> left, right;  // forward and backward duty
  };
  // Duties carry over from row to row. Pins 1 and 2 are the left wheel's forward and backward
  // side, 4 and 3 the right's. Values are clamped to the range given at creation: 150 becomes 100
  // and -5 becomes 0.
  const Case cases[] = {
      {1, 30, {30, 0}, {0, 0}},    {2, 10, {30, 10}, {0, 0}},   {1, 0, {0, 10}, {0, 0}},
      {4, 150, {0, 10}, {100, 0}}, {3, 40, {0, 10}, {100, 40}}, {3, -5, {0, 10}, {100, 0}},
  };
  for (const Case& c : cases) {
    softPwmWrite(c.pin, c.value);
    EXPECT_EQ(world_.duties[0], c.left) << "pin " << c.pin << " value " << c.value;
    EXPECT_EQ(world_.duties[1], c.right) << "pin " << c.pin << " value " << c.value;
  }
}

TEST_F(PwmTest, WritesAreRecordedInOrderWithTheirTimes) {
  createMotorPins();
  machine().pwm().setRecording(true);
  softPwmWrite(2, 0);
  softPwmWrite(1, 100);
  const auto& w = machine().pwm().writes();
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0].pin, 2);
  EXPECT_EQ(w[1].pin, 1);
  EXPECT_EQ(w[1].value, 100);
  // A write costs virtual time, so two in a row must not share a time.
  EXPECT_GT(w[1].t_ns, w[0].t_ns);
}

TEST_F(PwmTest, CreationIsRefusedWhereTheLibraryWouldRefuseIt) {
  EXPECT_EQ(softPwmCreate(1, 0, 100), -1) << "before wiringPiSetup";
  EXPECT_EQ(wiringPiSetup(), 0);
  // Repeating the set-up succeeds as well; repeating a pin's creation does not.
  EXPECT_EQ(wiringPiSetup(), 0);
  EXPECT_EQ(softPwmCreate(1, 0, 100), 0);
  EXPECT_EQ(softPwmCreate(1, 0, 100), -1) << "already running";
  EXPECT_EQ(softPwmCreate(64, 0, 100), -1);
  EXPECT_EQ(softPwmCreate(-1, 0, 100), -1);
  EXPECT_EQ(softPwmCreate(5, 0, 0), -1);
  softPwmWrite(7, 50);  // no output there: ignored
  EXPECT_FALSE(machine().pwm().exists(7));
}

TEST_F(PwmTest, OnAMachineWithAnIoBoardThePinsDriveNoMotor) {
  sim::MachineConfig config;
  config.wiring = sim::Wiring::IoBoard;
  // The new machine replaces the fixture's first one, so the pins must be created after it.
  build(config);
  createMotorPins();
  softPwmWrite(1, 60);
  // The pin still keeps its value; only the wheel's duty stays untouched.
  EXPECT_EQ(machine().pwm().value(1), 60);
  EXPECT_EQ(world_.duties[0], (std::array<int, 2>{0, 0}));
}

TEST(MachineInstall, TheBackEndFindsTheInstalledMachine) {
  simtest::ScriptedPhysics world;
  sim::Machine m(world);
  sim::installMachine(&m);
  EXPECT_EQ(&sim::machine(), &m);
  // The machine is a local, so it must be uninstalled before it is destroyed.
  sim::installMachine(nullptr);
}

TEST(MachineInstallDeathTest, PlatformCallWithoutAMachineEndsWithAMessage) {
  sim::installMachine(nullptr);
  // The call runs in a child process, which must exit with code 70 and print either message to
  // stderr.
  EXPECT_EXIT(clockMonotonicUs(), ::testing::ExitedWithCode(70),
              "no simulated machine|before a simulated machine");
}

// The same seed and the same calls give the same bus traffic at the same times, readings
// included.
TEST(MachineDeterminism, SameSeedGivesTheSameTransfers) {
  auto run = [](uint64_t seed) {
    simtest::ScriptedPhysics world;
    sim::MachineConfig config;
    config.seed = seed;
    config.tof.strict_setup = false;
    sim::Machine m(world, config);
    sim::installMachine(&m);
    m.bus().setRecording(true);
    // Static, so the tick handler can reach it without a capture; it outlives the run, hence the
    // reset.
    static int reads = 0;
    reads = 0;
    clockTickStart([](int) {
      ++reads;
      wiringPiI2CRead(3);
    });
    int expander = wiringPiI2CSetup(0x20);
    wiringPiI2CWrite(expander, 0x40);
    clockSleepUs(2'000);
    int chip = wiringPiI2CSetup(0x29);
    for (int i = 0; i < 5; ++i) {
      wiringPiI2CWriteReg8(chip, 0x00, 0x01);
      clockSleepUs(40'000);
      wiringPiI2CReadReg16(chip, 0x1E);
      wiringPiI2CWriteReg8(chip, 0x0B, 0x01);
    }
    std::vector<std::tuple<int64_t, int, int>> log;
    // The log is a copy, as the transfers belong to a machine that ends with this run.
    for (const auto& t : m.bus().transfers()) log.emplace_back(t.t_ns, t.address, t.value);
    sim::installMachine(nullptr);
    return log;
  };
  auto a = run(3);
  // A run builds its own world and machine, so only the seed tells one call from another.
  EXPECT_EQ(a, run(3));
  EXPECT_NE(a, run(4));
  // Two empty logs would also be equal, so the run must have produced real traffic.
  EXPECT_GT(a.size(), 200u);
}

}  // namespace
