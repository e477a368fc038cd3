// The timer service: phase by the global count, slot order, attach and detach, the hold,
// the wrap of the tick count, the busy-wait rounds and the time of day.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "fakes/fake_clock.h"
#include "robot/timer.h"

namespace {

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

// Attached at 250 with period 100, the function runs at 300 and not at 350: multiples of the
// global count decide, not the time since the attach.
TEST(Timer, PhaseFollowsTheGlobalCount) {
  OSAttachTimer(1000, second);  // arms the tick
  fake::advanceMs(250);
  ASSERT_EQ(OSGetCount(), 250);
  OSAttachTimer(100, first);
  fake::advanceMs(260);
  EXPECT_EQ(ticksOf(1), (std::vector<int>{300, 400, 500}));
}

// The slower function is attached first and gets the lower slot, so at 4 and 8, where both are
// due, it runs before the faster one.
TEST(Timer, FunctionsDueTogetherRunInSlotOrder) {
  OSAttachTimer(4, second);
  OSAttachTimer(2, first);
  fake::advanceMs(8);
  const std::vector<std::pair<int, int>> expected = {{1, 2}, {2, 4}, {1, 4},
                                                     {1, 6}, {2, 8}, {1, 8}};
  EXPECT_EQ(calls, expected);
}

// Handles count from 1 and table entries from 0, so handle 1 is entry 0. Handles 0 and 17 lie
// outside the table, and detaching them must leave the active count at 2.
TEST(Timer, DetachFreesTheSlotForTheNextAttach) {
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

TEST(Timer, FullTableGivesSeventeenAndAttachesNothing) {
  for (int handle = 1; handle <= 16; ++handle) EXPECT_EQ(OSAttachTimer(5, first), handle);
  EXPECT_EQ(OSAttachTimer(5, second), 17);
  fake::advanceMs(5);
  EXPECT_TRUE(ticksOf(2).empty());
}

// A stored period of 0 is also what a detached slot holds, so the next attach gets handle 1 again,
// though both attaches are counted as active.
TEST(Timer, PeriodZeroTakesAHandleButNeverRuns) {
  EXPECT_EQ(OSAttachTimer(0, first), 1);
  EXPECT_EQ(OSAttachTimer(3, second), 1);  // the slot is still free
  EXPECT_EQ(_timers_active.load(), 2);
}

TEST(Timer, FirstAttachArmsTheTickAndLaterOnesDoNot) {
  OSAttachTimer(10, first);
  OSAttachTimer(10, second);
  EXPECT_EQ(fake::clock().starts, 1);
  OSDetachTimer(1);
  OSDetachTimer(2);
  OSAttachTimer(10, first);  // nothing attached any more: armed again
  EXPECT_EQ(fake::clock().starts, 2);
}

// The 35 held ticks cross 10, 20 and 30, yet give one call, which sees 35. The next call at 40
// shows that the late one did not shift the phase.
TEST(Timer, HeldTicksAreCountedAndEachCrossedSlotRunsOnceAtTheRelease) {
  OSAttachTimer(10, first);
  OSAttachTimer(1000, second);
  TIMHold();
  TIMHold();  // nests
  fake::advanceMs(35);
  TIMRelease();
  EXPECT_TRUE(calls.empty());
  TIMRelease();
  EXPECT_EQ(OSGetCount(), 35);
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 35}}));
  fake::advanceMs(5);
  EXPECT_EQ(ticksOf(1), (std::vector<int>{35, 40}));
}

TEST(Timer, HoldIsANoOpInsideAPeriodicFunction) {
  OSAttachTimer(1, holder);
  fake::advanceMs(2);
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

class ElapsedTicks : public testing::TestWithParam<ElapsedCase> {};

TEST_P(ElapsedTicks, RunOnceWhenAMultipleWasCrossed) {
  const ElapsedCase c = GetParam();
  OSAttachTimer(c.period, first);
  // Setting the count directly puts a case next to the wrap without delivering two thousand
  // million ticks.
  _clock_ticks = c.before;
  fake::deliverTicks(c.elapsed);
  EXPECT_EQ(OSGetCount(), c.after);
  EXPECT_EQ(calls.size(), c.runs ? 1u : 0u);
}

// From 95, seven ticks pass 100 and run the function; three stop at 98 and do not. INT_MAX - 1 is
// itself a multiple of 3, but the starting count is not crossed again, and neither of the next two
// counts is a multiple.
INSTANTIATE_TEST_SUITE_P(
    Cases, ElapsedTicks,
    testing::Values(ElapsedCase{99, 1, 100, 100, true}, ElapsedCase{100, 1, 100, 101, false},
                    ElapsedCase{95, 3, 100, 98, false}, ElapsedCase{95, 7, 100, 102, true},
                    ElapsedCase{0, 450, 100, 450, true},
                    // The count wraps to negative after 2^31 ticks and calls go on.
                    ElapsedCase{INT_MAX, 1, 1, INT_MIN, true},
                    ElapsedCase{INT_MAX, 1, 2, INT_MIN, true},
                    ElapsedCase{INT_MAX - 1, 2, 3, INT_MIN, false},
                    ElapsedCase{INT_MAX - 1, 5, 5, INT_MIN + 3, true}));

TEST(Timer, CountsOnPastTheWrap) {
  OSAttachTimer(2, first);
  _clock_ticks = INT_MAX - 2;
  fake::advanceMs(6);
  EXPECT_EQ(ticksOf(1), (std::vector<int>{INT_MAX - 1, INT_MIN, INT_MIN + 2}));
}

class WaitRounds : public testing::TestWithParam<std::pair<int, int64_t>> {};

TEST_P(WaitRounds, AreNTimesFortyThousand) {
  EXPECT_EQ(OSWait(GetParam().first), 0);
  EXPECT_EQ(fake::clock().busy_rounds, GetParam().second);
}

// The last case needs 64 bits: 60000 times 40000 is 2400000000, above INT_MAX. A negative wait
// does no rounds.
INSTANTIATE_TEST_SUITE_P(Cases, WaitRounds,
                         testing::Values(std::pair{0, 0LL}, std::pair{1, 40000LL},
                                         std::pair{2000, 80000000LL}, std::pair{-5, 0LL},
                                         std::pair{60000, 2400000000LL}));

TEST(Timer, TimeOfDayIsUtcAndShownWithTwoBlanks) {
  // Taking off the remainder by 86400 gives midnight UTC, to which 13:05:09 is added.
  fake::clock().tod_seconds = 1700000000LL - 1700000000LL % 86400 + 13 * 3600 + 5 * 60 + 9;
  fake::clock().tod_microseconds = 250999;
  int h = 0, m = 0, s = 0, ms = 0;
  EXPECT_EQ(OSGetTime(h, m, s, ms), 0);
  // 250999 microseconds give 250 milliseconds: cut off, not rounded.
  EXPECT_EQ(std::vector<int>({h, m, s, ms}), std::vector<int>({13, 5, 9, 250}));
  testing::internal::CaptureStdout();
  OSShowTime();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "13 : 5 : 9  + 250\n");
}

}  // namespace
