// Target input: the typed coordinates are checked before they ever index the distance map.
#include "maze/maze_func_input.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <string>

#include "maze/maze_func_output.h"
#include "maze/maze_parameter.h"
#include "robot/robot.h"

namespace {

enum class Word { number, not_number, end };

// Longer words cannot be a target; only this much of one is kept.
constexpr std::size_t max_word = 64;

// The next character. Input that keeps coming must not keep a stop signal waiting, so the
// stop is checked at every character, and a read cut short by a signal is no end of input.
int next_char(std::FILE* in) {
  for (;;) {
    SAFECheck();
    const int c = std::fgetc(in);
    if (c != EOF || !std::ferror(in) || errno != EINTR) return c;
    std::clearerr(in);
  }
}

// Reads one word separated by white space. A number beyond the int range reads as the
// nearest int, which is off every map. `line_done` tells whether the word ended its line.
Word read_word(std::FILE* in, int& value, bool& line_done) {
  int c = next_char(in);
  while (c != EOF && std::isspace(c)) c = next_char(in);
  if (c == EOF) return Word::end;

  std::string word;
  bool too_long = false;
  while (c != EOF && !std::isspace(c)) {
    if (word.size() < max_word) {
      word.push_back(static_cast<char>(c));
    } else {
      too_long = true;
    }
    c = next_char(in);
  }
  line_done = c == '\n' || c == EOF;

  std::size_t at = 0;
  bool negative = false;
  if (at < word.size() && (word[at] == '+' || word[at] == '-')) negative = word[at++] == '-';
  if (too_long || at == word.size()) return Word::not_number;
  long long magnitude = 0;
  for (; at < word.size(); ++at) {
    if (!std::isdigit(static_cast<unsigned char>(word[at]))) return Word::not_number;
    if (magnitude <= INT_MAX) magnitude = magnitude * 10 + (word[at] - '0');
  }
  if (magnitude > INT_MAX) magnitude = static_cast<long long>(INT_MAX) + 1;
  const long long signed_value = negative ? -magnitude : magnitude;
  value = signed_value > INT_MAX ? INT_MAX : static_cast<int>(signed_value);
  return Word::number;
}

void drop_line(std::FILE* in) {
  int c = next_char(in);
  while (c != EOF && c != '\n') c = next_char(in);
}

}  // namespace

void ask_target() {
  std::printf("请输入目标点的X,Y坐标值 用空格隔开并回车");
  line_end();
}

bool read_target(std::FILE* in, int size_x, int size_y) {
  for (;;) {
    int x = 0, y = 0;
    bool line_done = false;
    Word word = read_word(in, x, line_done);
    if (word == Word::number) word = read_word(in, y, line_done);
    if (word == Word::end) return false;

    if (word == Word::number && x >= 1 && x <= size_x && y >= 1 && y <= size_y) {
      target_x = x;
      target_y = y;
      return true;
    }
    // A refused line goes whole: what is left of it must not pair with the next line.
    if (!line_done) drop_line(in);
    std::fprintf(stderr, "target must be two integers: X in 1..%d, Y in 1..%d\n", size_x, size_y);
    std::fflush(stderr);
    ask_target();
  }
}
