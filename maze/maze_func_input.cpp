// Target input: the typed coordinates are checked before they ever index the distance map.
#include "maze/maze_func_input.h"

#include <cerrno>

#include "maze/maze_func_output.h"
#include "maze/maze_parameter.h"
#include "maze/maze_target_rules.h"
#include "robot/robot.h"

namespace {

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

}  // namespace

void ask_target() {
  std::printf("请输入目标点的X,Y坐标值 用空格隔开并回车");
  line_end();
}

bool read_target(std::FILE* in, int size_x, int size_y) {
  target_words words;
  for (;;) {
    int x = 0, y = 0;
    switch (target_feed(words, next_char(in), size_x, size_y, x, y)) {
      case target_step::accepted:
        target_x = x;
        target_y = y;
        return true;
      case target_step::end:
        return false;
      case target_step::refused:
        std::fprintf(stderr, "target must be two integers: X in 1..%d, Y in 1..%d\n", size_x,
                     size_y);
        std::fflush(stderr);
        ask_target();
        break;
      case target_step::more:
        break;
    }
  }
}
