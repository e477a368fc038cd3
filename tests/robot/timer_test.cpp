// The timer service on the simulated machine's clock: phase by the global count, slot order,
// attach and detach, the hold, the wrap of the tick count, the busy-wait rounds and the time
// of day.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/clock.h"
#include "rig/sim_robot.h"
#include "robot/timer.h"

namespace {

using rig::advanceMs;

// A busy-wait round a microsecond long, so the time a wait takes counts its rounds.
constexpr double kRoundNs = 1000.0;

sim::MachineConfig timerConfig() {
  sim::MachineConfig config = rig::quietConfig();
  config.timing.busy_round_ns = kRoundNs;
  config.physics_step_ns = 1'000'000'000;  // nothing moves; long waits need few steps
  // 13:05:09 UTC at simulated time 0.
  config.epoch_start_s = 1700000000LL - 1700000000LL % 86400 + 13 * 3600 + 5 * 60 + 9;
  return config;
}

class Timer : public testing::Test {
 protected:
  void SetUp() override { rig::SimRobot::install(8, timerConfig()); }
  static sim::VirtualClock& clock() { return rig::robot().machine().clock(); }
};

// Log shared by the timer cases: the periodic functions below append their own number and the
// count they saw, while the fake clock delivers ticks by hand, so order and timing can be compared
// exactly. Cases that compare the whole list or its size need it empty when they start.
std::vector<std::pair<int, int>> calls;  // (function, tick)
void first() {
  calls.emplace_back(1, OSGetCount());
}
void second() {
  calls.emplace_back(2, OSGetCount());
}
void holder() {
  // Inside a periodic function the hold does nothing, so shared code cannot deadlock.
  TIMHold();
  // A hold that took effect here would be logged as -1 and so be missing from ticksOf(3).
  calls.emplace_back(clockTickHeld() ? -1 : 3, OSGetCount());
  TIMRelease();
}

std::vector<int> ticksOf(int function) {
  std::vector<int> ticks;
  for (auto [f, t] : calls)
    if (f == function) ticks.push_back(t);
  return ticks;
}

TEST_F(Timer, PhaseFollowsTheGlobalCount) {
  OSAttachTimer(1000, second);  // arms the tick
  advanceMs(250);
  ASSERT_EQ(OSGetCount(), 250);
  OSAttachTimer(100, first);
  advanceMs(260);
  EXPECT_EQ(ticksOf(1), (std::vector<int>{300, 400, 500}));
}

TEST_F(Timer, FunctionsDueTogetherRunInSlotOrder) {
  OSAttachTimer(4, second);
  OSAttachTimer(2, first);
  advanceMs(8);
  const std::vector<std::pair<int, int>> expected = {{1, 2}, {2, 4}, {1, 4},
                                                     {1, 6}, {2, 8}, {1, 8}};
  EXPECT_EQ(calls, expected);
}

TEST_F(Timer, DetachFreesTheSlotForTheNextAttach) {
  EXPECT_EQ(OSAttachTimer(10, first), 1);
  EXPECT_EQ(OSAttachTimer(10, second), 2);
  EXPECT_EQ(OSDetachTimer(1), 0);
  EXPECT_EQ(_function_timer_scales[0].load(), 0);
  EXPECT_EQ(_functions[0].load(), nullptr);
  EXPECT_EQ(_timers_active.load(), 1);
  EXPECT_EQ(OSAttachTimer(10, first), 1);
  EXPECT_EQ(OSDetachTimer(17), 0);
  EXPECT_EQ(OSDetachTimer(0), 0);
  EXPECT_EQ(_timers_active.load(), 2);
}

TEST_F(Timer, FullTableGivesSeventeenAndAttachesNothing) {
  for (int handle = 1; handle <= 16; ++handle) EXPECT_EQ(OSAttachTimer(5, first), handle);
  EXPECT_EQ(OSAttachTimer(5, second), 17);
  advanceMs(5);
  EXPECT_TRUE(ticksOf(2).empty());
}

TEST_F(Timer, APeriodOfZeroIsNeverCalled) {
  EXPECT_EQ(OSAttachTimer(0, first), 1);  // arms the tick: nothing was attached
  advanceMs(3);
  EXPECT_TRUE(calls.empty());
}

TEST_F(Timer, PeriodZeroTakesAHandleButNeverRuns) {
  EXPECT_EQ(OSAttachTimer(0, first), 1);
  EXPECT_EQ(OSAttachTimer(3, second), 1);  // the slot is still free
  EXPECT_EQ(_timers_active.load(), 2);
}

// Arming restarts the 1 ms phase: the next tick comes 1 ms after it.
TEST_F(Timer, FirstAttachArmsTheTickAndLaterOnesDoNot) {
  ASSERT_EQ(clock().nextTickDue(), -1);
  OSAttachTimer(10, first);
  const int64_t due = clock().nextTickDue();
  ASSERT_GE(due, 0);
  rig::robot().advanceUs(400);
  OSAttachTimer(10, second);
  EXPECT_EQ(clock().nextTickDue(), due);
  OSDetachTimer(1);
  OSDetachTimer(2);
  OSAttachTimer(10, first);  // nothing attached any more: armed again
  EXPECT_GT(clock().nextTickDue(), due);
  EXPECT_LE(clock().nextTickDue() - clock().now(), 1'000'000);
}

TEST_F(Timer, HeldTicksAreCountedAndEachCrossedSlotRunsOnceAtTheRelease) {
  OSAttachTimer(10, first);
  OSAttachTimer(1000, second);
  TIMHold();
  TIMHold();  // nests
  advanceMs(35);
  TIMRelease();
  EXPECT_TRUE(calls.empty());
  TIMRelease();
  EXPECT_EQ(OSGetCount(), 35);
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 35}}));
  advanceMs(5);
  EXPECT_EQ(ticksOf(1), (std::vector<int>{35, 40}));
}

TEST_F(Timer, HoldIsANoOpInsideAPeriodicFunction) {
  OSAttachTimer(1, holder);
  advanceMs(2);
  EXPECT_EQ(ticksOf(3), (std::vector<int>{1, 2}));
  EXPECT_FALSE(clockTickHeld());
}

struct ElapsedCase {
  int32_t before;
  int elapsed;
  int32_t period;
  int32_t after;
  bool runs;
};

void PrintTo(const ElapsedCase& c, std::ostream* os) {
  *os << "from " << c.before << " +" << c.elapsed << " period " << c.period;
}

class ElapsedTicks : public Timer, public testing::WithParamInterface<ElapsedCase> {};

// One call of the tick handler for ticks held back, as the platform makes it at a release.
TEST_P(ElapsedTicks, RunOnceWhenAMultipleWasCrossed) {
  const ElapsedCase c = GetParam();
  OSAttachTimer(c.period, first);
  _clock_ticks = c.before;
  TIMCore_timer(c.elapsed);
  EXPECT_EQ(OSGetCount(), c.after);
  EXPECT_EQ(calls.size(), c.runs ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ElapsedTicks,
    testing::Values(ElapsedCase{99, 1, 100, 100, true}, ElapsedCase{100, 1, 100, 101, false},
                    ElapsedCase{95, 3, 100, 98, false}, ElapsedCase{95, 7, 100, 102, true},
                    ElapsedCase{0, 450, 100, 450, true},
                    // The count wraps to negative after 2^31 ticks and calls go on.
                    ElapsedCase{INT_MAX, 1, 1, INT_MIN, true},
                    ElapsedCase{INT_MAX, 1, 2, INT_MIN, true},
                    ElapsedCase{INT_MAX - 1, 2, 3, INT_MIN, false},
                    // A period's worth of ticks across the wrap need not hold a multiple.
                    ElapsedCase{INT_MAX - 1, 3, 3, INT_MIN + 1, false},
                    ElapsedCase{INT_MAX - 1, 5, 5, INT_MIN + 3, true}));

TEST_F(Timer, CountsOnPastTheWrap) {
  OSAttachTimer(2, first);
  _clock_ticks = INT_MAX - 2;
  advanceMs(6);
  EXPECT_EQ(ticksOf(1), (std::vector<int>{INT_MAX - 1, INT_MIN, INT_MIN + 2}));
}

class WaitRounds : public Timer, public testing::WithParamInterface<std::pair<int, int64_t>> {};

TEST_P(WaitRounds, AreNTimesFortyThousand) {
  const int64_t before = clock().now();
  EXPECT_EQ(OSWait(GetParam().first), 0);
  // Every seam call costs a few tens of nanoseconds besides: far below one round.
  EXPECT_EQ((clock().now() - before) / static_cast<int64_t>(kRoundNs), GetParam().second);
}

// The last case needs 64 bits: 60000 times 40000 is 2400000000, above INT_MAX. A negative wait
// does no rounds.
INSTANTIATE_TEST_SUITE_P(Cases, WaitRounds,
                         testing::Values(std::pair{0, 0LL}, std::pair{1, 40000LL},
                                         std::pair{2000, 80000000LL}, std::pair{-5, 0LL},
                                         std::pair{60000, 2400000000LL}));

TEST_F(Timer, TimeOfDayIsUtcAndShownWithTwoBlanks) {
  clock().advanceTo(250'999'000 - 100);  // the read itself costs a little
  int h = 0, m = 0, s = 0, ms = 0;
  EXPECT_EQ(OSGetTime(h, m, s, ms), 0);
  EXPECT_EQ(std::vector<int>({h, m, s, ms}), std::vector<int>({13, 5, 9, 250}));
  testing::internal::CaptureStdout();
  OSShowTime();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "13 : 5 : 9  + 250\n");
}

}  // namespace
