#include "sim/core/virtual_clock.h"

#include <algorithm>
#include <utility>

namespace sim {

void VirtualClock::charge(int64_t cost_ns) {
  idle_calls_ = 0;
  forgetPattern();
  work(std::max(cost_ns, min_cost_ns_));
}

void VirtualClock::chargeIdle(int64_t cost_ns) {
  cost_ns = std::max(cost_ns, min_cost_ns_);
  work(cost_ns);
  if (!idle_skip_ || !tick_ || in_tick_ || hold_depth_ > 0) {
    noteNeutral(cost_ns, false);
    return;
  }
  // Nothing the poll loop can see changes before the next tick, so jump there.
  if (++idle_calls_ >= idle_limit_) {
    idle_calls_ = 0;
    forgetPattern();
    advanceTo(next_tick_ns_);
    return;
  }
  noteNeutral(cost_ns, false);
}

void VirtualClock::chargeNeutral(int64_t cost_ns) {
  idle_calls_ = 0;
  cost_ns = std::max(cost_ns, min_cost_ns_);
  work(cost_ns);
  noteNeutral(cost_ns, true);
}

void VirtualClock::noteNeutral(int64_t cost_ns, bool resets_idle) {
  if (in_tick_) return;
  if (pattern_size_ == kPatternHistory) {
    std::copy(pattern_ + kPatternHistory / 2, pattern_ + kPatternHistory, pattern_);
    pattern_size_ = kPatternHistory / 2;
  }
  pattern_[pattern_size_++] = {cost_ns, resets_idle};
  if (!idle_skip_ || !tick_ || hold_depth_ > 0 || pattern_size_ < kPatternWindow) return;
  // The shortest round that the whole window repeats exactly. A window much longer than the
  // round keeps a few equal calls inside a longer loop from passing for a round.
  const NeutralCall* end = pattern_ + pattern_size_;
  const NeutralCall* begin = end - kPatternWindow;
  for (int round = 1; round <= kLongestRound; ++round) {
    if (!std::equal(begin + round, end, begin)) continue;
    int64_t round_ns = 0;
    bool resets = false;
    for (const NeutralCall* c = end - round; c != end; ++c) {
      round_ns += c->cost_ns;
      resets = resets || c->resets_idle;
    }
    // A round of duty rewrites alone is the idle skip's business.
    if (!resets) return;
    // Whole rounds that end before the tick, one round left to run for real before it.
    const int64_t rounds = (next_tick_ns_ - 1 - now_) / round_ns - 1;
    if (rounds <= 0) return;
    rounds_skipped_ += rounds;
    moveTo(now_ + rounds * round_ns);
    return;
  }
}

void VirtualClock::setIdleSkip(bool on, int calls_before_skip) {
  idle_skip_ = on;
  idle_limit_ = std::max(calls_before_skip, 1);
  idle_calls_ = 0;
}

void VirtualClock::work(int64_t cost_ns) {
  // The main flow's own work does not progress while a tick handler runs, so the handler's
  // time stretches it, as on a single timeline; a sleep's deadline does not move.
  int64_t remaining = cost_ns;
  while (!in_tick_ && tick_ && hold_depth_ == 0 && next_tick_ns_ <= now_ + remaining) {
    remaining -= next_tick_ns_ - now_;
    advanceWithin(next_tick_ns_);
  }
  advanceWithin(now_ + remaining);
}

void VirtualClock::advanceTo(int64_t t_ns) {
  if (!in_tick_) forgetPattern();
  advanceWithin(t_ns);
}

void VirtualClock::advanceWithin(int64_t t_ns) {
  t_ns = std::max(t_ns, now_);
  if (in_tick_) {
    // Inside the handler time passes, but a blocked signal starts no handler.
    moveTo(t_ns);
    return;
  }
  while (tick_ && next_tick_ns_ <= t_ns) {
    moveTo(next_tick_ns_);
    next_tick_ns_ += kTickNs;
    if (hold_depth_ > 0) {
      ++held_ticks_;
      continue;
    }
    runTick(1);
  }
  moveTo(t_ns);
}

void VirtualClock::runTick(int elapsed) {
  forgetPattern();
  in_tick_ = true;
  tick_(elapsed);
  in_tick_ = false;
  // Expiries during the handler left one pending signal, which runs at once.
  while (tick_ && next_tick_ns_ <= now_) {
    int64_t missed = (now_ - next_tick_ns_) / kTickNs + 1;
    next_tick_ns_ += missed * kTickNs;
    ticks_merged_ += missed - 1;
    in_tick_ = true;
    tick_(1);
    in_tick_ = false;
  }
}

void VirtualClock::startTick(TickFunction tick) {
  tick_ = std::move(tick);
  next_tick_ns_ = now_ + kTickNs;
}

void VirtualClock::hold() {
  if (in_tick_) return;
  ++hold_depth_;
}

void VirtualClock::release() {
  if (in_tick_ || hold_depth_ == 0) return;
  if (--hold_depth_ > 0 || held_ticks_ == 0) return;
  int elapsed = held_ticks_;
  held_ticks_ = 0;
  if (tick_) runTick(elapsed);
}

void VirtualClock::addEvents(TimedEvents& events, EventOrder order) {
  auto after = std::find_if(events_.begin(), events_.end(),
                            [order](const Registered& r) { return r.order > order; });
  events_.insert(after, Registered{&events, order, events.nextEventNs()});
  noteDues();
}

void VirtualClock::removeEvents(const TimedEvents& events) {
  std::erase_if(events_, [&events](const Registered& r) { return r.events == &events; });
  noteDues();
}

void VirtualClock::refreshDues() {
  for (Registered& r : events_) r.due_ns = r.events->nextEventNs();
  noteDues();
}

void VirtualClock::noteDues() {
  earliest_due_ns_ = kNever;
  next_cut_ns_ = kNever;
  for (const Registered& r : events_) {
    if (r.due_ns < 0) continue;
    earliest_due_ns_ = std::min(earliest_due_ns_, r.due_ns);
    // Only times still ahead cut time; an event left due runs again at the next stop.
    if (r.order != EventOrder::World && r.due_ns > now_)
      next_cut_ns_ = std::min(next_cut_ns_, r.due_ns);
  }
}

void VirtualClock::runDueEvents() {
  for (Registered& r : events_) {
    if (r.due_ns < 0 || r.due_ns > now_) continue;
    r.events->runEvents(now_);
    if (r.order == EventOrder::World) {
      r.due_ns = r.events->nextEventNs();
    } else {
      refreshDues();  // what ran may have moved any event's time
    }
  }
  noteDues();
}

void VirtualClock::reschedule(const TimedEvents& events) {
  for (Registered& r : events_) {
    if (r.events == &events) r.due_ns = r.events->nextEventNs();
  }
  noteDues();
}

void VirtualClock::moveTo(int64_t t_ns) {
  for (;;) {
    if (earliest_due_ns_ <= now_) runDueEvents();
    if (t_ns <= now_) return;
    // The world does not cut time: it is brought up to every stop, through its own steps.
    now_ = std::min(t_ns, next_cut_ns_);
  }
}

}  // namespace sim
