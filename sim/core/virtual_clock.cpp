#include "sim/core/virtual_clock.h"

#include <algorithm>
#include <utility>

#include "sim/core/physics.h"

namespace sim {

VirtualClock::VirtualClock(Physics* physics, int64_t physics_step_ns)
    : physics_(physics), physics_step_ns_(std::max<int64_t>(physics_step_ns, 0)) {}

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
  ++ticks_delivered_;
  // Expiries during the handler left one pending signal, which runs at once.
  while (tick_ && next_tick_ns_ <= now_) {
    int64_t missed = (now_ - next_tick_ns_) / kTickNs + 1;
    next_tick_ns_ += missed * kTickNs;
    ticks_merged_ += missed - 1;
    in_tick_ = true;
    tick_(1);
    in_tick_ = false;
    ++ticks_delivered_;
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

void VirtualClock::setSampler(int64_t period_ns, Sampler sampler) {
  sampler_ = std::move(sampler);
  sample_period_ns_ = period_ns > 0 ? period_ns : 0;
  if (sample_period_ns_ > 0) next_sample_ns_ = (now_ / sample_period_ns_ + 1) * sample_period_ns_;
}

void VirtualClock::setTimeLimit(int64_t t_ns, std::function<void()> on_limit) {
  limit_ns_ = t_ns;
  on_limit_ = std::move(on_limit);
}

void VirtualClock::moveTo(int64_t t_ns) {
  for (;;) {
    for (TimedEvents* events : events_) {
      int64_t due = events->nextEventNs();
      if (due >= 0 && due <= now_) events->runEvents(now_);
    }
    if (t_ns <= now_) return;
    int64_t stop = t_ns;
    for (TimedEvents* events : events_) {
      int64_t due = events->nextEventNs();
      if (due > now_) stop = std::min(stop, due);
    }
    bool limit_here = limit_ns_ >= 0 && limit_ns_ > now_ && limit_ns_ <= stop;
    if (limit_here) stop = limit_ns_;
    bool sample_here = sampler_ && sample_period_ns_ > 0 && next_sample_ns_ <= stop;
    if (sample_here) stop = next_sample_ns_;
    moveWorldTo(stop);
    now_ = stop;
    if (sample_here && next_sample_ns_ == stop) {
      next_sample_ns_ += sample_period_ns_;
      sampler_(stop);
    }
    if (limit_here && limit_ns_ == stop) {
      limit_ns_ = -1;
      if (on_limit_) on_limit_();
    }
  }
}

void VirtualClock::moveWorldTo(int64_t t_ns) {
  if (!physics_) return;
  if (physics_step_ns_ == 0) {
    physics_->advanceTo(t_ns);
    physics_time_ns_ = t_ns;
    return;
  }
  // The world sees only grid times, so its motion does not depend on how the program
  // happens to slice time into seam calls.
  while (physics_time_ns_ + physics_step_ns_ <= t_ns) {
    physics_time_ns_ += physics_step_ns_;
    physics_->advanceTo(physics_time_ns_);
  }
}

}  // namespace sim
