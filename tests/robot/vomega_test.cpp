// The drive controller on the simulated direct-wired robot (and on the IO board's counts):
// worked values, the speed loop period by period, the pose update and its threshold,
// manoeuvres, the description file's lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "rig/capture_output.h"
#include "rig/kit_dir.h"
#include "rig/sim_robot.h"
#include "robot/8-motor.h"
#include "robot/8-vomega.h"
#include "robot/psd_sensors.h"
#include "robot/servos_and_motors.h"
#include "robot/timer.h"
#include "sim/core/clock_events.h"

namespace {

// The cases write a description file, start the controller and step the fake clock; the control
// period, attached to the timer service, then reads the wheel counts and updates the pose. Counts
// are set by hand for worked values, or derived from the PWM duty where a manoeuvre has to end by
// itself. The rate of 10 Hz and the threshold of 20 in this line equal the built-in ones. Fixture
// cases that compare printed text start from an empty file instead.
constexpr const char* kQuiet = "VOMEGA 100 20 1 20 10 20 0\n";

using rig::stderrOf;
using rig::stdoutOf;
using rig::Wheel;

class Controller : public testing::Test {
 protected:
  void SetUp() override { rig::SimRobot::install(8); }
  void start(const std::string& hdt = "") {
    rig::writeHdt(hdt);
    MOTORInit8();
    ASSERT_EQ(VWInit(), 0);
  }
  static rig::ScriptedWorld& world() { return rig::robot().world(); }
  // The wheels turn `left` and `right` pulses, forwards when positive.
  static void turn(int left, int right) {
    world().turn(Wheel::Left, left);
    world().turn(Wheel::Right, right);
  }
  // One control period at the default 10 Hz.
  static void period() { rig::advanceMs(100); }
  static int64_t nowUs() { return rig::robot().nowUs(); }
  static std::vector<int> pose() {
    int x = 0, y = 0, phi = 0;
    VWGetPosition(x, y, phi);
    return {x, y, phi};
  }
};

TEST_F(Controller, DefaultTicksGiveTheStatedRatio) {
  rig::writeHdt("");
  const std::string out = stdoutOf([] { VWInit(); });
  EXPECT_EQ(out, "TICKS L/R/ratio 1620 1620 0.617284\n");
  EXPECT_EQ(tick_ratio.load(), 0.61728394f);
  EXPECT_EQ(_function_timer_scales[vw_timer.load() - 1].load(), 100);
}

TEST_F(Controller, HundredTicksForwardMoveSixtyTwoMillimetres) {
  start();
  turn(100, 100);
  const std::string out = stdoutOf(period);
  EXPECT_EQ(out, "dl 100 dr 100 -- dlin 61.728394 dang 0.000000 -- rx 62 ry 0 rphi 0\n");
  EXPECT_EQ(pose(), (std::vector<int>{62, 0, 0}));
}

TEST_F(Controller, OppositeFiftiesTurnThirtyNineDegrees) {
  start(kQuiet);
  MOTORDrive8(1, -10);
  period();  // notices the left wheel's new direction and restarts the counts
  MOTORDrive8(1, 0);
  turn(-50, 50);
  period();
  EXPECT_EQ(pose(), (std::vector<int>{0, 0, 39}));
}

// 100 mm/s is 162 ticks a second, or 16.2 in a period of 100 ms. For 90 degrees per second a wheel
// 45 mm from the centre runs 70.7 mm/s, or 11.45 ticks a period, with the left wheel going
// backwards.
TEST_F(Controller, SetSpeedGivesTicksPerPeriod) {
  start();
  const std::string out = stdoutOf([] { VWSetSpeed(100, 0); });
  EXPECT_FLOAT_EQ(v_des_L.load(), 16.2f);
  EXPECT_FLOAT_EQ(v_des_R.load(), 16.2f);
  EXPECT_EQ(out,
            "SetSpeed wheeldist 90; tickL 1620; tickR 1620; vL 16; vR 16\n"
            "Kp 0.10 Ki 0.02 Kd 0.00 Kx 0.02\n");
  VWSetSpeed(0, 90);
  EXPECT_NEAR(v_des_L.load(), -11.451105, 1e-5);
  EXPECT_NEAR(v_des_R.load(), 11.451105, 1e-5);
}

TEST_F(Controller, SixteenTicksInAnActivePeriodAreNinetyNineMillimetresPerSecond) {
  start(kQuiet);
  VWSetSpeed(100, 0);
  turn(16, 16);
  period();
  int v = 0, omega = 0;
  VWGetSpeed(v, omega);
  EXPECT_EQ(v, 99);
  EXPECT_EQ(omega, 0);
}

// ---- The speed loop, period by period ----------------------------------------------------
// Each row: the desired wheel speeds the period finds (ticks per period), the pulses each
// wheel turned since the previous period, then the motor commands the period sends and the
// pose it leaves. Worked out by hand from the period's formulas, in float where they say
// float: measured speed = the wheel's own count difference; increment = round(Kp (e - e1) +
// Ki (e + e1) / 2 + Kd (e - 2 e1 + e2)); coupling c = round(Kx ((eL + eL1) - (eR + eR1)))
// added to the left command and taken from the right; then the limits, which the next
// period builds on. The pose moves every period (threshold 0) along the heading it had
// before the period's turn.
struct SpeedRow {
  float desired_l, desired_r;
  int turned_l, turned_r;  // pulses, in the direction the wheel is asked to turn
  int motor_l, motor_r;
  int x, y, phi;
};

TEST_F(Controller, SpeedLoopWorkedPeriodByPeriod) {
  start("VOMEGA 400 300 200 150 10 0 0\n");  // Kp 0.4, Ki 0.3, Kd 0.2, Kx 0.15
  const SpeedRow rows[] = {
      {10.0f, 14.0f, 6, 9, 3, 4, 5, 0, 1},  // starting: errors 4 and 5
      {10.0f, 14.0f, 11, 16, 1, 1, 13, 0, 3},
      {10.0f, 14.0f, 9, 13, 3, 4, 20, 1, 5},
      // The right wheel reverses: the board is cleared, the period's pulses are lost, the
      // right wheel's error is its whole desired speed and the coupling pulls them apart.
      {12.0f, -8.0f, 8, 3, 14, -6, 20, 1, 5},
      {12.0f, -8.0f, 12, 7, 9, -4, 21, 1, -3},
      {300.0f, -8.0f, 2, 9, 100, -49, 19, 1, -7},  // the left at its limit
      {300.0f, -8.0f, 40, 9, 100, -100, 29, 0, -26},
      {0.0f, -8.0f, 5, 9, 0, -100, 28, 0, -32},  // a wheel asked to stand gets nothing
      {0.5f, -0.5f, 30, 30, 23, -68, 28, 0, -55},
      {0.5f, -0.5f, 30, 30, 1, -47, 28, 0, -79},  // never driven against its direction
      {0.5f, -0.5f, 30, 30, 1, -20, 28, 0, -103},
      {0.5f, -0.5f, 30, 30, 1, -1, 28, 0, -126},  // either way
  };
  VWActive = 1;
  for (const SpeedRow& r : rows) {
    SCOPED_TRACE(testing::Message() << "desired " << r.desired_l << " " << r.desired_r);
    v_des_L = r.desired_l;
    v_des_R = r.desired_r;
    turn(r.desired_l < 0 ? -r.turned_l : r.turned_l, r.desired_r < 0 ? -r.turned_r : r.turned_r);
    stdoutOf(period);
    EXPECT_EQ(world().netDuty(Wheel::Left), r.motor_l);
    EXPECT_EQ(world().netDuty(Wheel::Right), r.motor_r);
    EXPECT_EQ(pose(), (std::vector<int>{r.x, r.y, r.phi}));
  }
}

// The turning speed is counted in whole radians per second, positive to the left.
TEST_F(Controller, TurningSpeedComesInWholeRadiansPerSecond) {
  start(kQuiet);
  VWSetSpeed(0, 90);
  period();  // notices the left wheel's new direction and restarts the counts
  turn(-16, 16);
  period();
  int v = 1, omega = 0;
  VWGetSpeed(v, omega);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(omega, 115);  // 32 ticks apart: 2.19 rad/s, counted as 2
}

TEST_F(Controller, DesiredSpeedsTakeEachWheelsOwnTicksAndTheTurnAgainstTheLeft) {
  start("ENCODER 1 2000\nENCODER 2 1500\nDRIVE 80 0 0 0\nVOMEGA 100 20 1 20 20 20 0\n");
  VWSetSpeed(150, 45);
  EXPECT_FLOAT_EQ(v_des_L.load(), 11.858408f);
  EXPECT_FLOAT_EQ(v_des_R.load(), 13.606194f);
}

// ---- The pose -------------------------------------------------------------------------------

TEST_F(Controller, PoseMovesAlongTheHeadingItHadBeforeTheUpdate) {
  start(kQuiet);
  turn(100, 200);  // 92.6 mm and 39 degrees to the left in one update
  period();
  EXPECT_EQ(pose(), (std::vector<int>{93, 0, 39}));
}

struct WrapCase {
  int from;
  int left, right;  // pulses
  int phi;
};

void PrintTo(const WrapCase& c, std::ostream* os) {
  *os << c.from << " by " << c.left << "/" << c.right;
}

class HeadingWrap : public Controller, public testing::WithParamInterface<WrapCase> {};

TEST_P(HeadingWrap, StaysWithinAWholeTurnEitherWay) {
  const WrapCase c = GetParam();
  start(kQuiet);
  MOTORDrive8(c.left < 0 ? 1 : 2, -10);  // the wheel that turns backwards
  VWSetPosition(0, 0, c.from);
  period();  // notices the direction and takes the pose
  turn(c.left, c.right);
  period();
  EXPECT_EQ(pose()[2], c.phi);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeadingWrap,
                         testing::Values(WrapCase{350, -25, 26, 10}, WrapCase{-350, 26, -25, -10},
                                         WrapCase{300, -25, 26, 320},
                                         WrapCase{-300, 26, -25, -320}));

// ---- Curves -------------------------------------------------------------------------------

TEST_F(Controller, DriveToAnAsymmetricPointTakesTheAngleFromTheForwardOffset) {
  start(kQuiet);
  // 400 mm ahead, 200 mm left: a 53 degree arc of 463 mm, 4 whole seconds at 100 mm/s.
  ASSERT_EQ(VWDrive(400, 200, 100), 0);
  EXPECT_EQ(watch_dist.load(), 463);
  EXPECT_FLOAT_EQ(v_des_L.load(), 14.545952f);  // 13 degrees per second
  EXPECT_FLOAT_EQ(v_des_R.load(), 17.854048f);
  ASSERT_EQ(VWDrive(200, 400, 100), 0);  // the mirror point: a longer, sharper arc
  EXPECT_EQ(watch_dist.load(), 553);
}

struct CurveCase {
  int dist, angle, speed;
  float desired_l, desired_r;
};

void PrintTo(const CurveCase& c, std::ostream* os) {
  *os << c.dist << " mm " << c.angle << " deg at " << c.speed;
}

class CurveDuration : public Controller, public testing::WithParamInterface<CurveCase> {};

// The turning speed is the angle over the duration in whole seconds, truncated.
TEST_P(CurveDuration, CountsWholeSecondsAndTruncatesTheTurningSpeed) {
  const CurveCase c = GetParam();
  start(kQuiet);
  ASSERT_EQ(VWCurve(c.dist, c.angle, c.speed), 0);
  EXPECT_FLOAT_EQ(v_des_L.load(), c.desired_l);
  EXPECT_FLOAT_EQ(v_des_R.load(), c.desired_r);
  EXPECT_EQ(watch_dist.load(), c.dist) << "kept as given, the check compares magnitudes";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CurveDuration,
    testing::Values(CurveCase{250, 90, 100, 10.474447f, 21.925556f},     // 2 s, not 2.5: 45 deg/s
                    CurveCase{300, 200, 100, 7.8025222f, 24.597477f},    // 66.7 deg/s: 66
                    CurveCase{-300, 90, 100, 20.017035f, 12.382965f}));  // -3 s: -30 deg/s

// ---- Stopping ---------------------------------------------------------------------------------

TEST_F(Controller, StopTwiceLeavesASlotTakenSinceAlone) {
  start(kQuiet);
  VWStop();
  EXPECT_EQ(_timers_active.load(), 0);
  static bool ran = false;
  ASSERT_EQ(OSAttachTimer(1, [] { ran = true; }), 1);  // the slot the period had
  VWStop();
  EXPECT_EQ(_timers_active.load(), 1);
  rig::advanceMs(2);
  EXPECT_TRUE(ran);
}

struct ThresholdCase {
  int a, b;
  bool updates;
};

void PrintTo(const ThresholdCase& c, std::ostream* os) {
  *os << c.a << "/" << c.b;
}

class Threshold : public Controller, public testing::WithParamInterface<ThresholdCase> {};

TEST_P(Threshold, PoseMovesOnlyPastTwentyTicks) {
  start(kQuiet);
  turn(GetParam().a, GetParam().b);
  period();
  EXPECT_EQ(pose() != (std::vector<int>{0, 0, 0}), GetParam().updates);
  // Below the threshold the movement accumulates for a later update.
  turn(1, 0);
  period();
  EXPECT_NE(pose(), (std::vector<int>{0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Cases, Threshold,
                         testing::Values(ThresholdCase{10, 10, false}, ThresholdCase{10, 11, true},
                                         ThresholdCase{20, 0, false}, ThresholdCase{0, 21, true}));

TEST_F(Controller, HandedInPoseIsGivenAtOnceAndKeptThrough) {
  start(kQuiet);
  VWSetPosition(100, 50, 90);
  EXPECT_EQ(pose(), (std::vector<int>{100, 50, 90}));
  period();
  EXPECT_EQ(set_flag.load(), 0);
  EXPECT_EQ(pose(), (std::vector<int>{100, 50, 90}));
  turn(100, 100);
  period();
  EXPECT_EQ(pose(), (std::vector<int>{100, 112, 90}));
}

TEST_F(Controller, ResetAfterAForwardRunLeavesThePoseWhereItWas) {
  start(kQuiet);
  turn(300, 300);
  period();
  ASSERT_EQ(pose(), (std::vector<int>{185, 0, 0}));
  ENCODERReset(1);
  EXPECT_EQ(ENCODERGetA8(), 0) << "the counter board was cleared";
  period();
  period();
  EXPECT_EQ(pose(), (std::vector<int>{185, 0, 0}));
  turn(100, 100);
  period();
  EXPECT_EQ(pose(), (std::vector<int>{247, 0, 0}));
}

TEST_F(Controller, StartedBeforeTheCounterBoardThePoseWaitsForIt) {
  rig::writeHdt(kQuiet);
  VWInit();
  period();  // no handles yet: every count would read 65535
  EXPECT_EQ(pose(), (std::vector<int>{0, 0, 0}));
  MOTORInit8();
  turn(100, 100);
  period();
  EXPECT_EQ(pose(), (std::vector<int>{62, 0, 0}));
}

TEST_F(Controller, DirectionChangeNeitherTurnsNorMovesThePose) {
  start(kQuiet);
  turn(300, 300);
  period();
  MOTORDrive8(2, -20);
  turn(0, -40);
  period();
  EXPECT_EQ(ENCODERRead8(2), 0) << "the board was cleared and its counts restarted";
  EXPECT_EQ(pose(), (std::vector<int>{185, 0, 0}));
}

TEST_F(Controller, SmallUpdatesAddUpInDoublePrecision) {
  // Threshold 0: every 4-tick step (2.47 mm) updates the pose, at a heading of 10 degrees.
  start("VOMEGA 100 20 1 20 10 0 0\n");
  VWSetPosition(0, 0, 10);
  period();
  for (int step = 1; step <= 405; ++step) {
    turn(4, 4);
    period();
  }
  const std::vector<int> p = pose();
  EXPECT_NEAR(p[0], 985, 1);
  EXPECT_NEAR(p[1], 174, 1);  // whole-millimetre steps would have left it at 0
}

TEST_F(Controller, StraightBackwardsEndsAfterThreeHundredMillimetres) {
  start(kQuiet);
  world().turnWheelsFromDuty(8.0);
  ASSERT_EQ(VWStraight(-300, 100), 0);
  EXPECT_EQ(watch_dist.load(), 300);
  VWWait();
  const int x = pose()[0];
  EXPECT_LE(x, -300);
  EXPECT_GE(x, -330);
  const double travelled =
      -static_cast<double>(world().pulsePosition(Wheel::Left)) * tick_ratio.load();
  EXPECT_GE(travelled, 295.0);
  EXPECT_LE(travelled, 340.0);
  EXPECT_EQ(VWActive.load(), 0);
  for (int pin = 1; pin <= 4; ++pin) EXPECT_EQ(rig::robot().duty(pin), 0) << "pin " << pin;
}

TEST_F(Controller, EachStraightRunMeasuresFromWhereItStarted) {
  start(kQuiet);
  world().turnWheelsFromDuty(8.0);
  ASSERT_EQ(VWStraight(200, 100), 0);
  VWWait();
  const int first = pose()[0];
  ASSERT_GE(first, 200);
  ASSERT_EQ(VWStraight(200, 100), 0);
  VWWait();
  EXPECT_GE(pose()[0] - first, 195);
}

class Turn : public Controller, public testing::WithParamInterface<int> {};

TEST_P(Turn, EndsAfterTheAngleInEitherSense) {
  start(kQuiet);
  world().turnWheelsFromDuty(8.0);
  const int angle = GetParam();
  ASSERT_EQ(VWTurn(angle, 45), 0);
  VWWait();
  const int phi = pose()[2];
  EXPECT_GE(std::abs(phi), 90);
  EXPECT_LE(std::abs(phi), 110);
  EXPECT_EQ(phi > 0, angle > 0);
}

INSTANTIATE_TEST_SUITE_P(Senses, Turn, testing::Values(90, -90));

TEST_F(Controller, DriveToAPointAsksForTheArc) {
  start(kQuiet);
  ASSERT_EQ(VWDrive(200, 200, 100), 0);
  // The point lies on a quarter circle of radius 200 mm, whose length is 314 mm. At 100 mm/s that
  // is 3 whole seconds for the 90 degrees.
  EXPECT_EQ(watch_dist.load(), 314);
  EXPECT_GT(v_des_R.load(), v_des_L.load());  // curving left at 30 degrees per second
  ASSERT_EQ(VWDrive(300, 0, 100), 0);         // straight ahead
  EXPECT_EQ(watch_dist.load(), 300);
  EXPECT_FLOAT_EQ(v_des_L.load(), v_des_R.load());
}

struct RefusalCase {
  const char* name;
  std::function<int()> start;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class Refusal : public Controller, public testing::WithParamInterface<RefusalCase> {};

// A refused start leaves the controller inactive and reported as done, so a caller that ignores
// the result is not left polling for an end.
TEST_P(Refusal, StartsNothingAndSaysWhy) {
  start(kQuiet);
  int result = 0;
  const std::string err = stderrOf([&] { result = GetParam().start(); });
  EXPECT_EQ(result, 1);
  EXPECT_NE(err, "");
  EXPECT_EQ(VWActive.load(), 0);
  EXPECT_EQ(VWDone(), 1);
}

// 50 mm at 100 mm/s last less than one whole second, which leaves no duration to divide the angle
// by. The sideways target has no forward part at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    testing::Values(RefusalCase{"CurveSpeedZero", [] { return VWCurve(100, 90, 0); }},
                    RefusalCase{"CurveNoWholeSecond", [] { return VWCurve(50, 90, 100); }},
                    RefusalCase{"StraightSpeedZero", [] { return VWStraight(100, 0); }},
                    RefusalCase{"TurnSpeedZero", [] { return VWTurn(90, 0); }},
                    RefusalCase{"DriveSideways", [] { return VWDrive(0, 200, 100); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Controller, WithoutTheFileManoeuvresAreRefusedAndWaitReturns) {
  rig::removeHdt();
  const std::string err = stderrOf([] { EXPECT_EQ(VWInit(), 1); });
  EXPECT_NE(err.find("No HDT file present at "), std::string::npos);
  EXPECT_NE(err.find("/bin/hdt.txt"), std::string::npos);
  EXPECT_EQ(VWInitialised.load(), 1);
  EXPECT_EQ(_timers_active.load(), 0);
  stderrOf([] { EXPECT_EQ(VWStraight(100, 50), 1); });
  const int64_t before = nowUs();
  VWWait();
  EXPECT_LT(nowUs() - before, 1000) << "no 100 ms step of waiting";
}

// A manoeuvre left running when the period went has nothing to end it: the wait must not
// wait for it.
TEST_F(Controller, WaitAfterStopReturnsThoughAManoeuvreWasRunning) {
  start(kQuiet);
  ASSERT_EQ(VWStraight(300, 100), 0);
  VWStop();
  const int64_t before = nowUs();
  sim::OneShotEvent cap(rig::robot().machine().clock().now() + 60'000'000'000, [] {
    std::fputs("VWWait never returned\n", stderr);
    std::_Exit(1);
  });
  rig::robot().machine().clock().addEvents(cap, sim::EventOrder::TimeCap);
  VWWait();
  rig::robot().machine().clock().removeEvents(cap);
  EXPECT_LT(nowUs() - before, 1000);
  EXPECT_EQ(VWActive.load(), 0);
}

TEST_F(Controller, AfterStopNoManoeuvreStarts) {
  start(kQuiet);
  VWStop();
  EXPECT_EQ(_timers_active.load(), 0);
  stderrOf([] { EXPECT_EQ(VWTurn(90, 45), 1); });
}

TEST_F(Controller, ZeroGainsKeepTheLoopOffButTheControllerStarted) {
  start("VOMEGA 0 0 0 0 10 20 0\n");
  EXPECT_EQ(VWInitialised.load(), 1);
  EXPECT_EQ(_timers_active.load(), 1);
  turn(100, 100);
  period();
  EXPECT_EQ(ENCODERRead8(1), 100);
  EXPECT_EQ(pose(), (std::vector<int>{62, 0, 0}));
  EXPECT_EQ(_timers_active.load(), 1);  // no second period, no reset pose
  stderrOf([] { EXPECT_EQ(VWStraight(100, 50), 1); });
  stderrOf([] { EXPECT_EQ(VWSetSpeed(100, 0), 1); });
  EXPECT_EQ(VWActive.load(), 0);
}

TEST_F(Controller, WaitWithNothingRunningReturnsAtOnceWithoutTouchingTheMotors) {
  start(kQuiet);
  rig::robot().machine().pwm().setRecording(true);
  VWSetSpeed(100, 0);
  const size_t writes = rig::robot().machine().pwm().writes().size();
  const int64_t now = nowUs();
  EXPECT_EQ(VWWait(), 0);
  EXPECT_EQ(VWActive.load(), 0);
  EXPECT_EQ(rig::robot().machine().pwm().writes().size(), writes);
  EXPECT_LT(nowUs() - now, 1000);
}

TEST_F(Controller, InactiveControllerFollowsTheWheelsWithoutDrivingThem) {
  start(kQuiet);
  world().turnWheelsFromDuty(2.0);
  rig::robot().machine().pwm().setRecording(true);
  MOTORDrive8(1, 50);
  MOTORDrive8(2, 50);
  const size_t writes = rig::robot().machine().pwm().writes().size();
  rig::advanceMs(1000);
  EXPECT_EQ(rig::robot().machine().pwm().writes().size(), writes);
  EXPECT_GT(pose()[0], 500);
  int v = 1, omega = 1;
  VWGetSpeed(v, omega);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(omega, 0);
}

TEST(ControllerDeath, WaitUnderTheHoldIsAProgrammingError) {
  rig::SimRobot::install(8);
  rig::writeHdt(kQuiet);
  EXPECT_DEATH(
      {
        TIMHold();
        VWWait();
      },
      "held");
}

struct FileCase {
  const char* name;
  const char* text;
  const char* complaint;  // on standard error, or "" for none
  int ticks_l, ticks_r, wheel, frequency, dr_limit;
};

void PrintTo(const FileCase& c, std::ostream* os) {
  *os << c.name;
}

class DescriptionFile : public testing::TestWithParam<FileCase> {};

TEST_P(DescriptionFile, LinesSetTheConfigurationOrAreReportedAndIgnored) {
  const FileCase c = GetParam();
  rig::SimRobot::install(8);
  rig::writeHdt(c.text);
  const std::string err = stderrOf([] { stdoutOf([] { VWInit(); }); });
  if (c.complaint[0] == '\0') {
    EXPECT_EQ(err, "");
  } else {
    EXPECT_NE(err.find(c.complaint), std::string::npos) << err;
  }
  EXPECT_EQ(ticks_l.load(), c.ticks_l);
  EXPECT_EQ(ticks_r.load(), c.ticks_r);
  EXPECT_EQ(wheel_dist.load(), c.wheel);
  EXPECT_EQ(F_CONTROL.load(), c.frequency);
  EXPECT_EQ(DR_LIMIT.load(), c.dr_limit);
  EXPECT_EQ(_function_timer_scales[0].load(), 1000 / c.frequency);
}

// Values are judged one by one: a frequency of 0 is refused and 10 stays, yet the threshold of 5
// from the same line is taken. 2000 is refused in the same way, while 1000 and 501 are reported
// and lowered to 500. A line with too few values changes nothing, and an encoder number other than
// 1 or 2 is passed over silently.
INSTANTIATE_TEST_SUITE_P(
    Cases, DescriptionFile,
    testing::Values(
        FileCase{"AllKinds",
                 "ENCODER 1 2000\nENCODER 2 1000\nENCODER 3 5\nDRIVE 100 0 0 0\n"
                 "VOMEGA 100 20 1 20 20 30 0\n# comment\n",
                 "", 2000, 1000, 100, 20, 30},
        FileCase{"LaterLineWins", "DRIVE 80 0 0 0\nDRIVE 95 0 0 0\n", "", 1620, 1620, 95, 10, 20},
        FileCase{"ShortEncoder", "ENCODER 1\n", "ENCODER", 1620, 1620, 90, 10, 20},
        FileCase{"ShortDrive", "DRIVE 80 1 2\n", "DRIVE", 1620, 1620, 90, 10, 20},
        FileCase{"ShortVomega", "VOMEGA 1 2 3\n", "VOMEGA", 1620, 1620, 90, 10, 20},
        FileCase{"FrequencyZero", "VOMEGA 100 20 1 20 0 5 0\n", "frequency 0", 1620, 1620, 90, 10,
                 5},
        FileCase{"FrequencyTooHigh", "VOMEGA 100 20 1 20 2000\n", "frequency 2000", 1620, 1620, 90,
                 10, 20},
        // A 1 ms period would run back to back: capped at the fastest 2 ms one.
        FileCase{"FrequencyOfOneMillisecond", "VOMEGA 100 20 1 20 1000\n", "frequency 1000", 1620,
                 1620, 90, 500, 20},
        FileCase{"FrequencyJustAboveTheFastest", "VOMEGA 100 20 1 20 501\n", "using 500", 1620,
                 1620, 90, 500, 20},
        FileCase{"FrequencyFastest", "VOMEGA 100 20 1 20 500\n", "", 1620, 1620, 90, 500, 20},
        FileCase{"WheelDistanceZero", "DRIVE 0 0 0 0\n", "wheel distance 0", 1620, 1620, 90, 10,
                 20},
        FileCase{"TicksNegative", "ENCODER 2 -5\n", "tick count -5", 1620, 1620, 90, 10, 20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Gains, BuiltInGainsStayWithoutAVomegaLine) {
  rig::SimRobot::install(8);
  rig::writeHdt("DRIVE 90 0 0 0\n");
  VWInit();
  const std::string out = stdoutOf([] { VWSetSpeed(100, 0); });
  EXPECT_NE(out.find("Kp 0.10 Ki 0.02 Kd 0.00 Kx 0.02\n"), std::string::npos);
}

TEST(Gains, VomegaLineSetsThemInThousandthsAndIsEchoed) {
  rig::SimRobot::install(8);
  rig::writeHdt("VOMEGA 200 30 10 40\n");
  EXPECT_NE(stdoutOf([] { VWInit(); }).find("PID 200 30 10 40 -- F 10 DR 20\n"), std::string::npos);
  const std::string out = stdoutOf([] { VWSetSpeed(100, 0); });
  EXPECT_NE(out.find("Kp 0.20 Ki 0.03 Kd 0.01 Kx 0.04\n"), std::string::npos);
}

// ---- Counts from the IO board (IO version 7) -------------------------------------------------

// The board counts each wheel's position in 16 bits; the period reads it over the serial
// line.
class BoardCounts : public Controller {
 protected:
  void SetUp() override {
    rig::SimRobot::install(7);
    rig::writeHdt(kQuiet);
    ASSERT_EQ(MOTORInit(), 0);
    ASSERT_EQ(VWInit(), 0);
  }
};

TEST_F(BoardCounts, PoseFollowsTheBoardAcrossItsSixteenBitWrap) {
  turn(32700, 32700);
  period();
  EXPECT_EQ(pose(), (std::vector<int>{0, 0, 0}));
  turn(100, 100);  // the board's counts wrap to -32736
  period();
  EXPECT_EQ(pose(), (std::vector<int>{62, 0, 0}));
}

TEST_F(BoardCounts, HostSideResetDoesNotReachThePose) {
  turn(100, 100);
  period();
  turn(100, 100);
  period();
  ASSERT_EQ(pose(), (std::vector<int>{62, 0, 0}));
  EXPECT_EQ(ENCODERReset(1), 0);
  EXPECT_EQ(ENCODERRead(1), 0);
  period();
  EXPECT_EQ(pose(), (std::vector<int>{62, 0, 0}));
}

// Each of the main flow's board exchanges holds the tick: a period started inside one would
// take its reply bytes, or leave its own for the main flow to read.
TEST_F(BoardCounts, MainFlowExchangesAndThePeriodsNeverInterleave) {
  turn(0, 500);
  rig::robot().world().setRange(rig::RangeSensor::Front, 97);
  const int64_t start = nowUs();
  int rounds = 0;
  while (nowUs() - start < 3'000'000) {
    ASSERT_EQ(ENCODERRead(2), 500) << "round " << rounds;
    ASSERT_EQ(PSDGetRaw(1), 97) << "round " << rounds;
    ++rounds;
    rig::robot().advanceUs(rounds * 137 % 1000);  // every phase against the periods
  }
  EXPECT_GT(OSGetCount(), 2000) << "the periods ran meanwhile";
}

TEST_F(BoardCounts, SilentBoardSkipsTheUpdateAndTouchesNoFlag) {
  turn(100, 100);
  period();
  rig::robot().board().setProbeAnswer(sim::ProbeAnswer::Silent);
  turn(200, 200);
  period();
  EXPECT_EQ(pose(), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(MOTORInitialised, 1);
  rig::robot().board().setProbeAnswer(sim::ProbeAnswer::Ready);
  period();
  EXPECT_EQ(pose(), (std::vector<int>{123, 0, 0}));
}

}  // namespace
