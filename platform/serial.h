// The serial-device seam: the robot layer opens, reads, writes and configures the IO board's
// line only through these calls. On the robot they are the POSIX calls of the same names;
// in the simulator the board's device path leads to the simulated IO board.
#pragma once

#include <sys/types.h>
#include <termios.h>

int serialOpen(const char* path, int flags);
ssize_t serialRead(int fd, void* buf, size_t count);
ssize_t serialWrite(int fd, const void* buf, size_t count);
int serialClose(int fd);

int serialTcgetattr(int fd, struct termios* tio);
int serialTcsetattr(int fd, int optional_actions, const struct termios* tio);
int serialTcflush(int fd, int queue_selector);
int serialCfsetispeed(struct termios* tio, speed_t speed);
int serialCfsetospeed(struct termios* tio, speed_t speed);
