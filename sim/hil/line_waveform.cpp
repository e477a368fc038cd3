/*
 * Keeps a line's recent level changes and adds up its high time over a sliding window, dropping
 * edges as queries move that window forward.
 */
#include "sim/hil/line_waveform.h"

#include <algorithm>
#include <cmath>

namespace sim::hil {

void LineWaveform::set(int64_t t_ns, int level) {
  level = level != 0 ? 1 : 0;
  if (!edges_.empty()) t_ns = std::max(t_ns, edges_.back().t_ns);
  if (edges_.empty()) before_ = level_;
  edges_.push_back({t_ns, level});
  level_ = level;
}

int LineWaveform::dutyPercent(int64_t t_ns, int64_t window_ns) {
  const int64_t from = t_ns - window_ns;
  // The level at `from` is the last edge at or before it.
  while (!edges_.empty() && edges_.front().t_ns <= from) {
    before_ = edges_.front().level;
    edges_.pop_front();
  }
  // With a 10 ms window ending at 20 ms, a rise at 12 and a fall at 15 give 3 ms high, so 30.
  int64_t high = 0;
  int64_t since = from;
  int level = before_;
  for (const Edge& e : edges_) {
    if (e.t_ns > t_ns) break;
    if (level != 0) high += e.t_ns - since;
    since = e.t_ns;
    level = e.level;
  }
  if (level != 0) high += t_ns - since;
  return static_cast<int>(
      std::lround(100.0 * static_cast<double>(high) / static_cast<double>(window_ns)));
}

}  // namespace sim::hil
