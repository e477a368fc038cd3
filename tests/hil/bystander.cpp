// A process that is not the robot binary, for the test that the emulated devices' library
// leaves such a process to the system: it opens the device nodes the library would emulate
// and says what the system answered.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

int main() {
  for (const char* node : {"/dev/i2c-1", "/dev/gpiochip0"}) {
    const int fd = open(node, O_RDWR | O_CLOEXEC);
    std::printf("%s: %s\n", node, fd >= 0 ? "opens" : std::strerror(errno));
    if (fd >= 0) close(fd);
  }
  return 0;
}
