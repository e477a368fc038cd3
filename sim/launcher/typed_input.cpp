/*
 * Runs the typed bytes through target_feed to learn which target they give, and caps how many may
 * pass without one. Bytes taken before the prompt wait in before_prompt_, because the rules need
 * the map size; promptShown then feeds them in their order, followed by the end if that has
 * already come.
 */
#include "sim/launcher/typed_input.h"

#include <algorithm>
#include <cstdio>

namespace sim {

size_t TypedInput::take(const char* data, size_t n) {
  size_t allowed = n;
  if (!accepted_) {
    // With 4000 bytes taken and 200 offered, 96 pass. The inner min keeps the unsigned difference
    // from wrapping round.
    allowed = std::min(n, kLimitWithoutTarget - std::min(taken_, kLimitWithoutTarget));
    if (allowed < n) cut_ = true;
  }
  for (size_t i = 0; i < allowed; ++i) {
    if (!prompt_shown_) {
      before_prompt_.push_back(data[i]);
    } else {
      feed(static_cast<unsigned char>(data[i]));
    }
  }
  taken_ += allowed;
  return allowed;
}

void TypedInput::promptShown(int size_x, int size_y) {
  if (prompt_shown_) return;
  prompt_shown_ = true;
  size_x_ = size_x;
  size_y_ = size_y;
  for (const char c : before_prompt_) feed(static_cast<unsigned char>(c));
  before_prompt_.clear();
  before_prompt_.shrink_to_fit();
  if (ended_) ended();
}

void TypedInput::ended() {
  ended_ = true;
  if (!prompt_shown_) return;  // read at the prompt, when the map size is known
  feed(EOF);
  feed(EOF);  // a refused last line, then the end
}

void TypedInput::feed(int c) {
  if (reading_done_) return;
  int x = 0, y = 0;
  switch (target_feed(words_, c, size_x_, size_y_, x, y)) {
    case target_step::accepted:
      accepted_ = TypedTarget{x, y};
      reading_done_ = true;
      break;
    case target_step::end:
      reading_done_ = true;
      break;
    case target_step::refused:
    case target_step::more:
      break;
  }
}

}  // namespace sim
