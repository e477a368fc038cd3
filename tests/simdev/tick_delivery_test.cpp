// The virtual clock behind the time seam: ticks at their own times, in order, held ticks
// counted, no nesting, merging inside a tick, and every call costing time.
#include <vector>

#include "machine_fixture.h"
#include "platform/clock.h"
#include "platform/softPwm.h"
#include "platform/wiringPi.h"
#include "sim/core/clock_events.h"

namespace {

// Checks how the virtual clock delivers 1 ms ticks and other timed events while sleeps, busy waits
// and polling calls move simulated time forward. recordTick() logs the time, elapsed count and
// hold state of a call to file-level variables, and the tests compare that log with now(). SetUp()
// resets the log, so a test starts the tick itself, after setting sleep_in_first_tick_us if it
// wants a slow handler.
struct TickCall {
  int64_t t_ns;
  int elapsed;
  bool held_seen;
};

// Tick handlers are plain functions, so what they see goes to file-level state.
std::vector<TickCall> calls;
int depth = 0;
// Highest depth reached; a value above 1 would mean that a handler started inside another.
int max_depth = 0;
int64_t sleep_in_first_tick_us = 0;

void recordTick(int elapsed) {
  // Read first, because the clock calls below cost simulated time themselves and would shift the
  // recorded entry time.
  int64_t t = sim::machine().clock().now();
  ++depth;
  max_depth = std::max(max_depth, depth);
  clockTickHold();  // a no-op inside the handler
  calls.push_back({t, elapsed, clockTickHeld()});
  clockTickRelease();
  // The call is already logged, so size 1 means the first one since the log was cleared. The sleep
  // comes before --depth, so a nested tick would show in max_depth.
  if (calls.size() == 1 && sleep_in_first_tick_us > 0) clockSleepUs(sleep_in_first_tick_us);
  --depth;
}

class TickTest : public simtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    calls.clear();
    depth = max_depth = 0;
    sleep_in_first_tick_us = 0;
  }
  static constexpr int64_t kMs = 1'000'000;
};

TEST_F(TickTest, LongSleepDeliversEachTickAtItsOwnTimeInOrder) {
  clockTickStart(recordTick);
  int64_t start = now();
  clockSleepUs(10'000);
  ASSERT_EQ(calls.size(), 10u);
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].t_ns, start + static_cast<int64_t>(i + 1) * kMs) << "tick " << i;
    EXPECT_EQ(calls[i].elapsed, 1);
    EXPECT_FALSE(calls[i].held_seen);
  }
  EXPECT_GE(now(), start + 10 * kMs);
  EXPECT_LT(now(), start + 11 * kMs);
  EXPECT_EQ(max_depth, 1);
}

TEST_F(TickTest, HeldTicksAreCountedAndHandedOverAtTheRelease) {
  clockTickStart(recordTick);
  int64_t start = now();
  clockTickHold();
  clockTickHold();  // nests
  EXPECT_TRUE(clockTickHeld());
  // Covers the ticks at 1 to 5 ms, which the outer release hands over as one call with elapsed 5.
  clockSleepUs(5'500);
  clockTickRelease();
  EXPECT_TRUE(clockTickHeld());
  EXPECT_TRUE(calls.empty());
  int64_t release_time = now();
  clockTickRelease();
  EXPECT_FALSE(clockTickHeld());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].elapsed, 5);
  EXPECT_EQ(calls[0].t_ns, release_time);
  // The phase is kept: the next tick comes 6 ms after the start.
  calls.clear();
  // Runs from just past 5.5 ms to just past 6.5 ms, so it crosses the 6 ms tick alone.
  clockSleepUs(1'000);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].elapsed, 1);
  EXPECT_EQ(calls[0].t_ns, start + 6 * kMs);
}

TEST_F(TickTest, TicksDueInsideTheHandlerMergeIntoOneThatRunsAfterIt) {
  sleep_in_first_tick_us = 3'500;  // the first handler call spans the ticks at 2, 3 and 4 ms
  clockTickStart(recordTick);
  int64_t start = now();
  clockSleepUs(6'000);
  EXPECT_EQ(max_depth, 1) << "a tick started inside the handler";
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0].t_ns, start + kMs);
  // The merged tick runs as soon as the first handler returns, with elapsed 1.
  EXPECT_GT(calls[1].t_ns, start + 4 * kMs + 500'000 - 1);
  EXPECT_LT(calls[1].t_ns, start + 5 * kMs);
  EXPECT_EQ(calls[1].elapsed, 1);
  // Then the 1 ms phase goes on.
  EXPECT_EQ(calls[2].t_ns, start + 5 * kMs);
  // The handler entered at 1 ms sleeps until about 4.5 ms. Of the three ticks due meanwhile one
  // runs and two are merged away; unlike held ticks, they do not add to elapsed.
  EXPECT_EQ(machine().clock().ticksMerged(), 2);
}

TEST_F(TickTest, RestartingTheTickRestartsItsPhase) {
  clockTickStart(recordTick);
  clockSleepUs(1'500);
  clockTickStart(recordTick);
  int64_t restart = now();
  calls.clear();
  clockSleepUs(1'000);
  ASSERT_EQ(calls.size(), 1u);
  // On the old phase the tick would have come about 0.5 ms after the restart.
  EXPECT_EQ(calls[0].t_ns, restart + kMs);
}

TEST_F(TickTest, EveryCallCostsTimeSoAPollingLoopReachesTheNextTick) {
  clockTickStart(recordTick);
  int64_t last = clockMonotonicUs();
  int reads = 0;
  while (calls.empty()) {
    int64_t t = now();
    clockMonotonicUs();
    ASSERT_GT(now(), t);
    // Bounds the loop, so a clock that stops short of the tick fails the test instead of hanging
    // it.
    ASSERT_LT(++reads, 1'000'000) << "time stalled";
  }
  EXPECT_GE(clockMonotonicUs(), last + 1'000);
}

TEST_F(TickTest, BusyRoundsAreChargedAtTheirTimePerRoundWithTicksInside) {
  clockTickStart(recordTick);
  int64_t start = now();
  clockBusyRounds(800LL * 40'000);  // the settle after a move
  // 32'000'000 rounds; the LL keeps the product in 64 bits, as 32 bits would overflow from 68 ns a
  // round.
  int64_t expected = 800LL * 40'000 * machine().timing().busy_round_ns;
  // The handlers' own time stretches the wait, by a little.
  EXPECT_GT(now() - start, expected);
  EXPECT_LT(now() - start, expected + expected / 100);
  EXPECT_EQ(static_cast<int64_t>(calls.size()), expected / kMs);
}

TEST_F(TickTest, TimeOfDayFollowsSimulatedTimeFromAFixedEpoch) {
  clockSleepUs(2'500'000);
  int64_t s = 0;
  int32_t us = 0;
  clockTimeOfDay(s, us);
  EXPECT_EQ(s, machine().config().epoch_start_s + 2);
  // The 2.5 s sleep leaves half a second over the full 2 s; the upper bound leaves room for the
  // cost of calls.
  EXPECT_GE(us, 500'000);
  EXPECT_LT(us, 600'000);
}

TEST_F(TickTest, UnchangedDutyRewritesSkipAheadToTheNextTickOnlyWhenAllowed) {
  for (bool skip : {true, false}) {
    sim::MachineConfig config;
    config.skip_idle_polls = skip;
    build(config);
    // Cleared by hand, since SetUp() runs once for both passes.
    calls.clear();
    wiringPiSetup();
    softPwmCreate(1, 0, 100);
    clockTickStart(recordTick);
    int64_t start = now();
    softPwmWrite(1, 20);
    // The write above changes the duty from 0 to 20; these repeat it just often enough to trigger
    // the skip.
    for (int i = 0; i < config.idle_polls_before_skip; ++i) softPwmWrite(1, 20);
    if (skip) {
      EXPECT_EQ(calls.size(), 1u);
      EXPECT_GE(now(), start + kMs);
    } else {
      EXPECT_TRUE(calls.empty());
      EXPECT_LT(now(), start + 100'000);
    }
  }
}

TEST_F(TickTest, WorldSeesOnlyGridTimesAndIsUpToDateBeforeEachCallEnds) {
  clockSleepUs(1'234);
  int64_t step = machine().config().physics_step_ns;
  EXPECT_EQ(world_.time_ns % step, 0);
  EXPECT_LE(world_.time_ns, now());
  // With the two checks above, this pins the world to the last grid time not after now. With a 1
  // ms step it would stand at 1 ms when the clock reads 1.234 ms.
  EXPECT_GT(world_.time_ns, now() - step);
}

TEST_F(TickTest, SamplerAndTimeLimitFireAtTheirSimulatedTimes) {
  std::vector<int64_t> samples;
  int64_t limit_seen = -1;
  sim::PeriodicEvent sampler(now(), 10 * kMs, [&](int64_t t) { samples.push_back(t); });
  // An absolute time, unlike the sampler's period; both expectations below count from a clock that
  // stands at 0 here.
  sim::OneShotEvent limit(35 * kMs, [&] { limit_seen = now(); });
  machine().clock().addEvents(sampler, sim::EventOrder::Observers);
  machine().clock().addEvents(limit, sim::EventOrder::TimeCap);
  clockSleepUs(50'000);
  // The events and the variables they write to are locals, so they come off the clock before they
  // go out of scope.
  machine().clock().removeEvents(sampler);
  machine().clock().removeEvents(limit);
  EXPECT_EQ(samples, (std::vector<int64_t>{10 * kMs, 20 * kMs, 30 * kMs, 40 * kMs, 50 * kMs}));
  EXPECT_EQ(limit_seen, 35 * kMs);
}

}  // namespace
