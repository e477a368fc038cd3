// The target line reader on any console input: the first two bytes give the map size, the
// rest is what was typed. A target it accepts must name a cell of the map, and when the
// first two words are plain integers naming a cell, those are the target.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "check.h"
#include "maze/maze_func_input.h"
#include "maze/maze_parameter.h"

namespace {

// The first two words, when both are plain decimal integers of a few digits.
bool firstTwoIntegers(const std::string& text, int& x, int& y) {
  std::istringstream in(text);
  std::string a, b;
  if (!(in >> a >> b)) return false;
  auto plain = [](const std::string& w, int& v) {
    size_t at = (w[0] == '+' || w[0] == '-') ? 1 : 0;
    if (at == w.size() || w.size() - at > 6) return false;
    for (size_t i = at; i < w.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(w[i]))) return false;
    }
    v = std::stoi(w);
    return true;
  };
  return plain(a, x) && plain(b, y);
}

}  // namespace

// The reader's one call into the robot layer: no stop signal is ever noted here.
void SAFECheck() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int size_x = data[0] % 32 + 1;
  const int size_y = data[1] % 32 + 1;
  std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  std::FILE* in = fmemopen(text.data(), text.size(), "r");
  if (in == nullptr) return 0;  // fmemopen refuses an empty buffer
  target_x = target_y = -7;
  const bool read = read_target(in, size_x, size_y);
  std::fclose(in);
  if (read) {
    FUZZ_CHECK(target_x >= 1 && target_x <= size_x);
    FUZZ_CHECK(target_y >= 1 && target_y <= size_y);
  } else {
    FUZZ_CHECK(target_x == -7 && target_y == -7);
  }
  int x = 0, y = 0;
  if (firstTwoIntegers(text, x, y) && x >= 1 && x <= size_x && y >= 1 && y <= size_y) {
    FUZZ_CHECK(read && target_x == x && target_y == y);
  }
  return 0;
}
