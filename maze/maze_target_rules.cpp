/*
 * Turns typed characters into a map cell, keeping all progress in the caller's target_words.
 * target_feed gathers a word until white space or EOF; end_word then has word_value read it, and
 * stores it as x or judges the finished pair.
 */
#include "maze/maze_target_rules.h"

#include <cctype>
#include <climits>
#include <cstdio>

namespace {

// The integer a word reads as, or false when it is not one.
bool word_value(const target_words& words, int& value) {
  const std::string& word = words.word;
  std::size_t at = 0;
  bool negative = false;
  if (at < word.size() && (word[at] == '+' || word[at] == '-')) negative = word[at++] == '-';
  // The kept 64 characters could all be digits, so the flag must refuse the word.
  if (words.too_long || at == word.size()) return false;
  long long magnitude = 0;
  for (; at < word.size(); ++at) {
    if (!std::isdigit(static_cast<unsigned char>(word[at]))) return false;
    // Growth stops past INT_MAX, so long long cannot overflow, yet later characters are still
    // checked.
    if (magnitude <= INT_MAX) magnitude = magnitude * 10 + (word[at] - '0');
  }
  if (magnitude > INT_MAX) magnitude = static_cast<long long>(INT_MAX) + 1;
  const long long signed_value = negative ? -magnitude : magnitude;
  // -9999999999 has become -2147483648 here, exactly INT_MIN; only the positive side still needs
  // clamping.
  value = signed_value > INT_MAX ? INT_MAX : static_cast<int>(signed_value);
  return true;
}

// A word ended by `c`, white space or EOF.
target_step end_word(target_words& words, int c, int size_x, int size_y, int& x, int& y) {
  int value = 0;
  const bool number = word_value(words, value);
  words.word.clear();
  words.too_long = false;
  if (number && !words.have_x) {
    words.have_x = true;
    words.x = value;
    // A pair cut off by the end of the input is no target.
    return c == EOF ? target_step::end : target_step::more;
  }
  // x and y are written only on acceptance.
  if (number && words.x >= 1 && words.x <= size_x && value >= 1 && value <= size_y) {
    x = words.x;
    y = value;
    words.have_x = false;
    return target_step::accepted;
  }
  words.have_x = false;
  // After a newline the bad line is already over; dropping would swallow the next one.
  words.dropping_line = c != '\n' && c != EOF;
  return target_step::refused;
}

}  // namespace

target_step target_feed(target_words& words, int c, int size_x, int size_y, int& x, int& y) {
  if (words.dropping_line) {
    if (c == EOF) return target_step::end;
    if (c == '\n') words.dropping_line = false;
    return target_step::more;
  }
  const bool in_word = !words.word.empty() || words.too_long;
  if (c == EOF || std::isspace(c)) {
    if (in_word) return end_word(words, c, size_x, size_y, x, y);
    return c == EOF ? target_step::end : target_step::more;
  }
  if (words.word.size() < max_target_word) {
    words.word.push_back(static_cast<char>(c));
  } else {
    words.too_long = true;
  }
  return target_step::more;
}
