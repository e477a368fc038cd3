// The robot's 1 ms tick in real time: where the handler runs, that it never nests, the hold
// and its nesting, and held ticks handed over at the release. Timing margins are wide; no
// test asserts an exact duration. The same file also runs under the thread sanitizer.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/hw/tick_signal.h"

namespace {

using namespace std::chrono_literals;

// What the handlers saw. Plain function pointers are the handler type, so state is static.
struct Seen {
  std::atomic<int> calls{0};
  std::atomic<int> elapsed_sum{0};
  std::atomic<int> running{0};
  std::atomic<int> most_running{0};
  std::atomic<bool> on_main_thread{false};
  std::atomic<bool> not_in_tick{false};
  std::atomic<bool> held_inside{false};
  std::atomic<bool> tick_signal_open{false};
  std::atomic<bool> capture_next{false};
  std::atomic<int> captured_elapsed{0};
  std::atomic<int> sleep_in_handler_us{0};

  void reset() {
    calls = 0;
    elapsed_sum = 0;
    running = 0;
    most_running = 0;
    on_main_thread = not_in_tick = held_inside = tick_signal_open = capture_next = false;
    captured_elapsed = 0;
    sleep_in_handler_us = 0;
  }
};

Seen seen;
// Static initialisation runs on the main thread; ticks from an earlier test may still run.
const pthread_t main_thread = pthread_self();

void recordingHandler(int elapsed) {
  const int now_running = ++seen.running;
  if (now_running > seen.most_running) seen.most_running = now_running;
  if (pthread_equal(pthread_self(), main_thread)) seen.on_main_thread = true;
  if (!clockInTick()) seen.not_in_tick = true;
  if (!hw::tickSignalBlocked()) seen.tick_signal_open = true;
  // Allocation is not async-signal-safe; the thread sanitizer reports it if this ran in
  // the signal handler itself.
  std::vector<int> work(64, elapsed);
  // The hold is a no-op here: taking it must neither deadlock nor count as held.
  clockTickHold();
  if (clockTickHeld()) seen.held_inside = true;
  clockTickRelease();
  // The value first, then the flag the main thread waits on: cleared first, the main thread
  // could read the value before it is stored.
  if (seen.capture_next) {
    seen.captured_elapsed = elapsed;
    seen.capture_next = false;
  }
  if (const int us = seen.sleep_in_handler_us; us > 0) clockSleepUs(us);
  seen.elapsed_sum += work.back();
  --seen.running;
  ++seen.calls;
}

template <typename Done>
bool eventually(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

class TickTest : public testing::Test {
 protected:
  void SetUp() override { seen.reset(); }
  void start() {
    clockTickStart(recordingHandler);
    ASSERT_TRUE(eventually([] { return seen.calls >= 3; })) << "the tick never came";
  }
};

TEST_F(TickTest, ArmsTheIntervalTimerForOneMillisecondTicks) {
  start();
  itimerval armed{};
  ASSERT_EQ(getitimer(ITIMER_REAL, &armed), 0);
  EXPECT_EQ(armed.it_interval.tv_sec, 0);
  EXPECT_EQ(armed.it_interval.tv_usec, 1000);
}

TEST_F(TickTest, HandlerRunsOnTheTimerThreadWithTheTickSignalBlocked) {
  start();
  EXPECT_FALSE(seen.on_main_thread);
  EXPECT_FALSE(seen.not_in_tick) << "clockInTick is true inside the handler";
  EXPECT_FALSE(seen.tick_signal_open) << "no tick can interrupt the handler's own waits";
  EXPECT_FALSE(seen.held_inside) << "a hold inside the handler is a no-op";
  EXPECT_FALSE(clockInTick()) << "and false elsewhere";
}

TEST_F(TickTest, TheMainThreadBlocksTheTickSignalFromTheStart) {
  EXPECT_TRUE(hw::tickSignalBlocked()) << "blocked before any tick exists";
  start();
  EXPECT_TRUE(hw::tickSignalBlocked());
  bool blocked_in_new_thread = false;
  std::thread([&] { blocked_in_new_thread = hw::tickSignalBlocked(); }).join();
  EXPECT_TRUE(blocked_in_new_thread) << "threads made later inherit the block";
}

TEST_F(TickTest, ASleepOnTheMainThreadIsNotCutShortByTicks) {
  start();
  const int calls_before = seen.calls;
  const int64_t before = clockMonotonicUs();
  usleep(30'000);  // a tick landing on this thread would end it early
  EXPECT_GE(clockMonotonicUs() - before, 30'000);
  EXPECT_GT(seen.calls, calls_before) << "ticks did run meanwhile";
}

TEST_F(TickTest, ASlowHandlerIsNeverNestedAndItsTicksMerge) {
  seen.sleep_in_handler_us = 5'000;
  start();
  const int calls_before = seen.calls;
  const int sum_before = seen.elapsed_sum;
  const int64_t before = clockMonotonicUs();
  ASSERT_TRUE(eventually([&] { return seen.calls >= calls_before + 10; }));
  const int64_t wall_ticks = (clockMonotonicUs() - before) / 1000;
  EXPECT_EQ(seen.most_running, 1);
  // Each 5 ms call would hand over about 5 ticks if they queued; merged it is one or two.
  EXPECT_LT(seen.elapsed_sum - sum_before, wall_ticks / 2);
}

TEST_F(TickTest, NoHandlerStartsWhileHeldAndHeldTicksArriveAtTheRelease) {
  start();
  clockTickHold();
  EXPECT_TRUE(clockTickHeld());
  const int calls_at_hold = seen.calls;
  seen.capture_next = true;
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(seen.calls, calls_at_hold);
  clockTickRelease();
  EXPECT_FALSE(clockTickHeld());
  ASSERT_TRUE(eventually([] { return !seen.capture_next; }));
  EXPECT_GE(seen.captured_elapsed, 10) << "about 50 held ticks, handed over in one call";
}

TEST_F(TickTest, HoldsNest) {
  start();
  clockTickHold();
  clockTickHold();
  clockTickRelease();
  EXPECT_TRUE(clockTickHeld()) << "one release of two holds keeps the hold";
  const int calls_at_hold = seen.calls;
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(seen.calls, calls_at_hold);
  clockTickRelease();
  EXPECT_FALSE(clockTickHeld());
  EXPECT_TRUE(eventually([&] { return seen.calls > calls_at_hold; }));
}

TEST_F(TickTest, AReleaseWithoutAHoldDoesNothing) {
  start();
  clockTickRelease();
  EXPECT_FALSE(clockTickHeld());
  const int calls = seen.calls;
  EXPECT_TRUE(eventually([&] { return seen.calls > calls + 5; })) << "ticks go on";
  clockTickHold();
  EXPECT_TRUE(clockTickHeld()) << "and a later hold still works";
  clockTickRelease();
}

TEST_F(TickTest, HoldsAreCountedPerThread) {
  start();
  clockTickHold();
  bool held_elsewhere = true;
  std::thread([&] { held_elsewhere = clockTickHeld(); }).join();
  EXPECT_FALSE(held_elsewhere);
  clockTickRelease();
}

}  // namespace
