// Ending the run early with the motors stopped.
#include "maze/maze_func_halt.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "robot/robot.h"

void halt_run(int status, const char* format, ...) {
  MOTORDriveRaw(1, 0);
  MOTORDriveRaw(2, 0);
  // The settle every move ends with, so the stop reaches the wheels before the process ends.
  OSWait(800);

  std::fflush(stdout);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  // Last, so that after the messages of every failed call the reader sees what is missing.
  MISSINGReport();
  std::fflush(stderr);
  // exit, not _Exit: whoever hosts the program may finish its own reports at exit.
  std::exit(status);
}
