// The simulated machine's one timeline. The processor is infinitely fast: time moves only
// when a seam call charges what it costs on the robot. The clock owns time and knows what
// happens in it only as registered events (the world's integration steps, bytes landing at
// the far end of a wire, faults starting, the trace sampler, a stop signal, the time cap);
// its own business is the 1 ms tick, delivered at its own time and in order, with the
// robot's signal semantics (no nesting, merging, holding).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace sim {

// Something that acts at its own times as time passes, such as bytes landing at the far
// end of a wire. The clock asks for the next time after every run of an event; when it
// moves otherwise (a byte written to the wire), the owner tells the clock (reschedule).
class TimedEvents {
 public:
  virtual ~TimedEvents() = default;
  // The time of the next event, or -1 when none is pending.
  virtual int64_t nextEventNs() const = 0;
  // Runs every event due at or before the current time `t_ns`.
  virtual void runEvents(int64_t t_ns) = 0;
};

// Where events that fall due at one instant run, in this order: the world first, so all
// that follows sees it up to date (see addEvents); then what changes it from outside (faults); then
// what only looks (the status and the trace) and the pacing; then the time cap; last what reaches
// the devices and the program (wire bytes, signals).
enum class EventOrder { World, Faults, Observers, Pacing, TimeCap, Deliveries };

class VirtualClock {
 public:
  static constexpr int64_t kTickNs = 1'000'000;

  using TickFunction = std::function<void(int elapsed)>;

  int64_t now() const { return now_; }

  // A seam call that costs `cost_ns` (at least the minimum cost, so no polling loop stalls
  // time). Ticks that fall due inside are delivered at their own time, and the time they
  // take lengthens the call.
  void charge(int64_t cost_ns);
  // The same for a call that changed nothing (a duty rewritten unchanged): enough of them
  // in a row skip ahead to the next tick, when that is switched on.
  void chargeIdle(int64_t cost_ns);
  // The same for a call that only looks (a clock read, a hold given straight back). Runs
  // of such calls that repeat a short pattern of costs are a poll loop waiting for the next
  // tick: whole rounds of it that end before the tick are charged at once, which leaves
  // every observable exactly as if each round had run. Switched with the idle skip.
  void chargeNeutral(int64_t cost_ns);
  // A long call (a sleep, a read time-out) that ends at `t_ns`.
  void advanceTo(int64_t t_ns);

  void setMinimumCost(int64_t ns) { min_cost_ns_ = ns; }
  void setIdleSkip(bool on, int calls_before_skip = 64);

  // ---- The 1 ms tick, with the contract of the platform's time seam.
  void startTick(TickFunction tick);  // first tick 1 ms from now; an empty function disarms
  void hold();
  void release();
  bool held() const { return hold_depth_ > 0 && !in_tick_; }
  bool inTick() const { return in_tick_; }
  // The time of the next tick, or -1 when none is armed.
  int64_t nextTickDue() const { return tick_ ? next_tick_ns_ : -1; }

  // Counters for benchmarks and tests.
  int64_t ticksMerged() const { return ticks_merged_; }
  // Poll-loop rounds charged at once rather than run.
  int64_t roundsSkipped() const { return rounds_skipped_; }

  // ---- The events. Each runs at its own times whenever time passes them; events of one
  // order run in the order they were added. Time stops at each event while it runs. Add and
  // remove them outside the events' own runs; an event must outlive its registration.
  // Events of the World order integrate: they do not cut time, but are brought up to every
  // time the clock stops at, before anything else runs there, and act at each of their own
  // times on the way (a world stepped on its grid). Their runs must change nothing but the
  // world, so they move no other event's times.
  void addEvents(TimedEvents& events, EventOrder order);
  void removeEvents(const TimedEvents& events);
  // The next time of `events` moved other than by their own run.
  void reschedule(const TimedEvents& events);

 private:
  void work(int64_t cost_ns);
  // advanceTo without forgetting the poll pattern: time a call itself takes.
  void advanceWithin(int64_t t_ns);
  void moveTo(int64_t t_ns);
  // Runs every event due now, once each, in order.
  void runDueEvents();
  // Asks every event for its next time; notes the earliest.
  void refreshDues();
  void noteDues();
  void runTick(int elapsed);
  // Notes one side-effect free call; skips whole rounds of a repeating pattern.
  void noteNeutral(int64_t cost_ns, bool resets_idle);
  void forgetPattern() { pattern_size_ = 0; }

  int64_t now_ = 0;
  int64_t min_cost_ns_ = 50;

  TickFunction tick_;
  int64_t next_tick_ns_ = 0;
  int hold_depth_ = 0;
  int held_ticks_ = 0;
  bool in_tick_ = false;
  int64_t ticks_merged_ = 0;

  bool idle_skip_ = false;
  int idle_limit_ = 64;
  int idle_calls_ = 0;

  // The latest run of side-effect free calls (cost, and whether it cleared idle_calls_).
  static constexpr int kPatternHistory = 96;
  static constexpr int kPatternWindow = 48;
  static constexpr int kLongestRound = 12;
  struct NeutralCall {
    int64_t cost_ns;
    bool resets_idle;
    bool operator==(const NeutralCall&) const = default;
  };
  NeutralCall pattern_[kPatternHistory]{};
  int pattern_size_ = 0;
  int64_t rounds_skipped_ = 0;

  struct Registered {
    TimedEvents* events;
    EventOrder order;
    int64_t due_ns;  // as last asked
  };
  std::vector<Registered> events_;  // by order, then as added
  static constexpr int64_t kNever = INT64_MAX;
  int64_t earliest_due_ns_ = kNever;  // of every event
  int64_t next_cut_ns_ = kNever;      // the next time ahead an event other than the world's
};

}  // namespace sim
