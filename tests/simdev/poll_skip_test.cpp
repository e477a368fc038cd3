// Poll loops of side-effect free calls are charged whole rounds at a time; the clock must
// then show exactly the times a call-by-call run shows.
#include <gtest/gtest.h>

#include <vector>

#include "sim/core/virtual_clock.h"

namespace {

struct PollCall {
  int64_t cost_ns;
  bool rewrite;  // an unchanged duty rewrite; otherwise a read or a hold
};

int ticks_seen = 0;
void countTick(int) {
  ++ticks_seen;
}

// Polls `round` until five ticks have come, and notes the time of the first call after
// each tick. `neutral` charges reads as side-effect free, the reference as plain calls.
std::vector<int64_t> pollTimes(const std::vector<PollCall>& round, bool neutral, int64_t* skipped) {
  sim::VirtualClock clock;
  clock.setIdleSkip(true);
  ticks_seen = 0;
  clock.charge(333);  // an arbitrary phase against the tick
  clock.startTick(countTick);
  std::vector<int64_t> seen;
  int last = 0;
  while (ticks_seen < 5) {
    for (const PollCall& call : round) {
      if (call.rewrite)
        clock.chargeIdle(call.cost_ns);
      else if (neutral)
        clock.chargeNeutral(call.cost_ns);
      else
        clock.charge(call.cost_ns);
      if (ticks_seen != last) {
        last = ticks_seen;
        seen.push_back(clock.now());
      }
    }
  }
  *skipped = clock.roundsSkipped();
  return seen;
}

struct Case {
  const char* name;
  std::vector<PollCall> round;
  bool skips;
};

TEST(PollSkip, SkippedRoundsLeaveEveryTimeAsACallByCallRun) {
  const std::vector<PollCall> long_round = [] {
    std::vector<PollCall> r(20, {50, false});
    r.push_back({200, true});
    return r;
  }();
  const Case cases[] = {
      {"one clock read", {{50, false}}, true},
      {"turn loop: two rewrites, hold, release, read",
       {{200, true}, {200, true}, {50, false}, {50, false}, {50, false}},
       true},
      {"odd costs", {{70, false}, {130, false}, {50, true}}, true},
      // Twenty equal reads then a rewrite: longer than any round looked for, never skipped.
      {"longer than a round", long_round, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int64_t skipped = 0, reference_skipped = 0;
    const auto times = pollTimes(c.round, true, &skipped);
    const auto reference = pollTimes(c.round, false, &reference_skipped);
    EXPECT_EQ(times, reference);
    EXPECT_EQ(reference_skipped, 0);
    EXPECT_EQ(skipped > 0, c.skips);
  }
}

TEST(PollSkip, NothingIsSkippedWhileHeldOrWithIdleSkipOff) {
  for (bool hold : {true, false}) {
    sim::VirtualClock clock;
    clock.setIdleSkip(!hold ? false : true);
    clock.startTick(countTick);
    if (hold) clock.hold();
    for (int i = 0; i < 1000; ++i) clock.chargeNeutral(50);
    EXPECT_EQ(clock.roundsSkipped(), 0);
    EXPECT_EQ(clock.now(), 1000 * 50);
  }
}

}  // namespace
