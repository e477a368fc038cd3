// What is typed for the program, read by the program's own rules for its target: which cell
// it accepted, and when to stop feeding it. Input that gives no target is cut off after a
// few kilobytes, so endless input (`yes`, /dev/zero) neither fills memory nor floods the
// program's output; only what is still unread is kept, a word at most.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "maze/maze_target_rules.h"
#include "sim/report/program_frame.h"

namespace sim {

class TypedInput {
 public:
  // Typed bytes a program may get before it has accepted a target.
  static constexpr size_t kLimitWithoutTarget = 4096;

  // Of `n` bytes typed, how many go to the program: all, or what fits the limit while no
  // target is accepted. Once it cuts, the rest of the input should not reach the program.
  size_t take(const char* data, size_t n);
  // The program asks for its target on a map of size_x x size_y cells.
  void promptShown(int size_x, int size_y);
  // Nothing more will be typed.
  void ended();

  std::optional<TypedTarget> accepted() const { return accepted_; }
  // The limit was reached, the program asked, and nothing it was given names a target.
  bool cutWithoutTarget() const { return cut_ && prompt_shown_ && !accepted_; }
  size_t taken() const { return taken_; }

 private:
  void feed(int c);

  bool prompt_shown_ = false;
  int size_x_ = 0, size_y_ = 0;
  std::string before_prompt_;  // taken before the map size was known, at most the limit
  target_words words_;
  bool ended_ = false;
  bool reading_done_ = false;  // a target accepted, or the input ended
  std::optional<TypedTarget> accepted_;
  size_t taken_ = 0;
  bool cut_ = false;
};

}  // namespace sim
