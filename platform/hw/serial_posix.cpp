// Robot back-end of the serial-device seam: the POSIX calls themselves, nothing added.
// A terminal read is not retried here after a signal: the main thread blocks SIGALRM, and
// a retried read would start its VTIME time-out over.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/serial.h"

int serialOpen(const char* path, int flags) {
  return ::open(path, flags);
}

ssize_t serialRead(int fd, void* buf, size_t count) {
  return ::read(fd, buf, count);
}

ssize_t serialWrite(int fd, const void* buf, size_t count) {
  return ::write(fd, buf, count);
}

int serialClose(int fd) {
  return ::close(fd);
}

int serialTcgetattr(int fd, struct termios* tio) {
  return ::tcgetattr(fd, tio);
}

int serialTcsetattr(int fd, int optional_actions, const struct termios* tio) {
  return ::tcsetattr(fd, optional_actions, tio);
}

int serialTcflush(int fd, int queue_selector) {
  return ::tcflush(fd, queue_selector);
}

int serialCfsetispeed(struct termios* tio, speed_t speed) {
  return ::cfsetispeed(tio, speed);
}

int serialCfsetospeed(struct termios* tio, speed_t speed) {
  return ::cfsetospeed(tio, speed);
}
