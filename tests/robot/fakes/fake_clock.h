// A virtual clock behind platform/clock.h: time moves only inside seam calls, and the ticks
// that fall due are delivered on the spot, as the simulator does. Tests drive it by hand.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/clock.h"

namespace fake {

struct VirtualClock {
  int64_t now_us = 0;
  int64_t next_tick_us = 0;
  TickHandler handler = nullptr;
  int starts = 0;
  int hold_depth = 0;
  int pending = 0;
  bool in_tick = false;
  int64_t busy_rounds = 0;
  int64_t ns_per_round = 25;
  int64_t tod_seconds = 0;
  int32_t tod_microseconds = 0;
  // Called at every tick boundary before the tick: the test's little world.
  std::function<void()> every_ms;
};

VirtualClock& clock();
// Moves time on, delivering the ticks that fall due.
void advanceUs(int64_t us);
inline void advanceMs(int64_t ms) {
  advanceUs(ms * 1000);
}
// Calls the tick handler once with `elapsed`, as the platform would after a hold.
void deliverTicks(int elapsed);

}  // namespace fake
