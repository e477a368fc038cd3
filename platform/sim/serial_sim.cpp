// Simulator back-end of the serial-device seam: the machine's terminals.
#include "platform/serial.h"
#include "sim/devices/machine.h"

// Passes each device call unchanged to the serial object of the simulated machine and returns its
// result as is, while the two speed setters work on the caller's termios record through the C
// library.
int serialOpen(const char* path, int flags) {
  return sim::machine().serial().open(path, flags);
}
ssize_t serialRead(int fd, void* buf, size_t count) {
  return sim::machine().serial().read(fd, buf, count);
}
ssize_t serialWrite(int fd, const void* buf, size_t count) {
  return sim::machine().serial().write(fd, buf, count);
}
int serialClose(int fd) {
  return sim::machine().serial().close(fd);
}
int serialTcgetattr(int fd, struct termios* tio) {
  return sim::machine().serial().tcgetattr(fd, tio);
}
int serialTcsetattr(int fd, int optional_actions, const struct termios* tio) {
  return sim::machine().serial().tcsetattr(fd, optional_actions, tio);
}
int serialTcflush(int fd, int queue_selector) {
  return sim::machine().serial().tcflush(fd, queue_selector);
}
// The speed setters only fill in the record; they touch no device.
int serialCfsetispeed(struct termios* tio, speed_t speed) {
  // The C library call below knows nothing of virtual time, so its cost is charged here by hand.
  sim::machine().clock().charge(sim::machine().timing().min_call_ns);
  return cfsetispeed(tio, speed);
}
int serialCfsetospeed(struct termios* tio, speed_t speed) {
  sim::machine().clock().charge(sim::machine().timing().min_call_ns);
  // Changes the record alone; the speed reaches the line once serialTcsetattr is given it.
  return cfsetospeed(tio, speed);
}
