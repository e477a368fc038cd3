// The rules by which typed text becomes a target cell, fed one character at a time. The
// program's target reader follows them, and so does the simulator's launcher, which must
// know which cell the program accepted from what was typed; they live here alone.
//
// Words are separated by white space. Two integers (an optional sign and digits; a number
// beyond the int range reads as the nearest int, which is off every map) naming a cell of
// the map are accepted. A word that is not an integer, or a pair off the map, is refused
// with the rest of its line, so nothing of it pairs with the next line.
#pragma once

#include <cstddef>
#include <string>

// Longer words cannot be a target; only this much of one is kept.
inline constexpr std::size_t max_target_word = 64;

// Where the reading of one target stands.
struct target_words {
  std::string word;  // the word being read, its first max_target_word characters
  bool too_long = false;
  bool have_x = false;  // the first integer of a pair is read
  int x = 0;
  bool dropping_line = false;  // the rest of a refused line
};

enum class target_step {
  more,      // give the next character
  accepted,  // a cell of the map, in x and y
  refused,   // a line refused; the reading goes on with the next line
  end,       // the input ended before a target
};

// Feeds one character of the input (a byte as fgetc gives it), or EOF at its end, for a map
// of size_x x size_y cells. After `accepted` or `end`, start a new target_words to read more.
target_step target_feed(target_words& words, int c, int size_x, int size_y, int& x, int& y);
