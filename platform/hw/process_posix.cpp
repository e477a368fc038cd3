// Robot back-end of the process seam: popen and pclose themselves.
#include <cstdio>

#include "platform/process.h"

FILE* processOpen(const char* command) {
  return ::popen(command, "r");
}

int processClose(FILE* pipe) {
  return ::pclose(pipe);
}
