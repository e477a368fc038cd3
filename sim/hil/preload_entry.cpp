// The C library's names the preload library puts in front of it. Nothing else of the library
// is visible to the process (it is built with hidden visibility); each entry reads its
// arguments and hands over to preload.cpp. No system header is included here, so these are
// the only declarations of the names in this unit: the headers' redirections (open to open64
// with 64-bit file offsets, ioctl to __ioctl_time64 with a 64-bit time_t on 32-bit ARM) do not
// apply, and each of the symbols is defined as itself.
#include <cstdarg>

#include "sim/hil/preload.h"

using sim::hil::IoctlCall;
using sim::hil::OpenCall;

namespace {

unsigned modeOf(int flags, va_list& args) {
  return sim::hil::openTakesMode(flags) ? va_arg(args, unsigned) : 0u;
}

}  // namespace

#define MAZE_HIL_EXPORT extern "C" __attribute__((visibility("default")))

MAZE_HIL_EXPORT int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const unsigned mode = modeOf(flags, args);
  va_end(args);
  return sim::hil::preloadOpen(OpenCall::Open, -1, path, flags, mode);
}

MAZE_HIL_EXPORT int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const unsigned mode = modeOf(flags, args);
  va_end(args);
  return sim::hil::preloadOpen(OpenCall::Open64, -1, path, flags, mode);
}

MAZE_HIL_EXPORT int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const unsigned mode = modeOf(flags, args);
  va_end(args);
  return sim::hil::preloadOpen(OpenCall::OpenAt, dirfd, path, flags, mode);
}

MAZE_HIL_EXPORT int openat64(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const unsigned mode = modeOf(flags, args);
  va_end(args);
  return sim::hil::preloadOpen(OpenCall::OpenAt64, dirfd, path, flags, mode);
}

// The checked forms a fortified build calls when the flags are not known at compile time.
MAZE_HIL_EXPORT int __open_2(const char* path, int flags) {
  return sim::hil::preloadOpen(OpenCall::Open2, -1, path, flags, 0);
}
MAZE_HIL_EXPORT int __open64_2(const char* path, int flags) {
  return sim::hil::preloadOpen(OpenCall::Open64_2, -1, path, flags, 0);
}
MAZE_HIL_EXPORT int __openat_2(int dirfd, const char* path, int flags) {
  return sim::hil::preloadOpen(OpenCall::OpenAt2, dirfd, path, flags, 0);
}
MAZE_HIL_EXPORT int __openat64_2(int dirfd, const char* path, int flags) {
  return sim::hil::preloadOpen(OpenCall::OpenAt64_2, dirfd, path, flags, 0);
}

MAZE_HIL_EXPORT int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  return sim::hil::preloadIoctl(IoctlCall::Ioctl, fd, request, arg);
}

// 32-bit ARM with a 64-bit time_t calls this one; elsewhere it is never called.
MAZE_HIL_EXPORT int __ioctl_time64(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  return sim::hil::preloadIoctl(IoctlCall::IoctlTime64, fd, request, arg);
}

MAZE_HIL_EXPORT int close(int fd) {
  return sim::hil::preloadClose(fd);
}
