// What the preload library's entry points (preload_entry.cpp, the C library's names) hand
// over to: the device nodes of the robot's kernel emulated while the library serves the robot
// binary, every other call passed to the C library as it came.
#pragma once

namespace sim::hil {

// Which C library call an entry point stands in for, so a call passed on reaches its own.
enum class OpenCall { Open, Open64, OpenAt, OpenAt64, Open2, Open64_2, OpenAt2, OpenAt64_2 };
enum class IoctlCall { Ioctl, IoctlTime64 };

// Whether open's flags carry a mode argument (O_CREAT, O_TMPFILE).
bool openTakesMode(int flags);

int preloadOpen(OpenCall call, int dirfd, const char* path, int flags, unsigned mode);
int preloadIoctl(IoctlCall call, int fd, unsigned long request, void* arg);
int preloadClose(int fd);

}  // namespace sim::hil
