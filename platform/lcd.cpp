// The robot display, where none is present: the text goes to standard output at once.
#include "platform/lcd.h"

#include <cstdarg>
#include <cstdio>

int LCDPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int written = std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
  return written < 0 ? 1 : 0;
}
