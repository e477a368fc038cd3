// The preload library's work behind its entry points: whether this process is the robot
// binary it serves, the emulated device nodes (/dev/i2c-1 and the header's GPIO chip) and
// their descriptors, and the C library's own calls for everything else.
//
// The library starts in a constructor, before the program's own static objects and main:
// the robot is switched on with the process. It is the only unit of the library with
// anything to run at load (every other object it links is initialised statically), so the
// run configuration and the world are complete when it runs. Its exit hook, registered then,
// runs after every exit hook the program registers later: the program's own stop of the
// motors still reaches the world and the line record.
#include "sim/hil/preload.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/gpio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "sim/hil/emulated_robot.h"
#include "sim/hil/hil_env.h"
#include "sim/run/program_run.h"
#include "sim/run/sim_config.h"

namespace sim::hil {

namespace {

// ---- The C library's own calls, found once.

using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);
using Open2Fn = int (*)(const char*, int);
using OpenAt2Fn = int (*)(int, const char*, int);
using IoctlFn = int (*)(int, unsigned long, ...);
using CloseFn = int (*)(int);

void* nextSymbol(const char* name) {
  return dlsym(RTLD_NEXT, name);
}

template <typename Fn>
Fn real(std::atomic<Fn>& cache, const char* name) {
  Fn fn = cache.load(std::memory_order_acquire);
  if (fn == nullptr) {
    fn = reinterpret_cast<Fn>(nextSymbol(name));
    cache.store(fn, std::memory_order_release);
  }
  return fn;
}

std::atomic<OpenFn> real_open{nullptr}, real_open64{nullptr};
std::atomic<OpenAtFn> real_openat{nullptr}, real_openat64{nullptr};
std::atomic<Open2Fn> real_open_2{nullptr}, real_open64_2{nullptr};
std::atomic<OpenAt2Fn> real_openat_2{nullptr}, real_openat64_2{nullptr};
std::atomic<IoctlFn> real_ioctl{nullptr}, real_ioctl_time64{nullptr};
std::atomic<CloseFn> real_close{nullptr};

int callRealOpen(OpenCall call, int dirfd, const char* path, int flags, unsigned mode) {
  switch (call) {
    case OpenCall::Open:
      return real(real_open, "open")(path, flags, mode);
    case OpenCall::Open64:
      return real(real_open64, "open64")(path, flags, mode);
    case OpenCall::OpenAt:
      return real(real_openat, "openat")(dirfd, path, flags, mode);
    case OpenCall::OpenAt64:
      return real(real_openat64, "openat64")(dirfd, path, flags, mode);
    case OpenCall::Open2:
      return real(real_open_2, "__open_2")(path, flags);
    case OpenCall::Open64_2:
      return real(real_open64_2, "__open64_2")(path, flags);
    case OpenCall::OpenAt2:
      return real(real_openat_2, "__openat_2")(dirfd, path, flags);
    case OpenCall::OpenAt64_2:
      return real(real_openat64_2, "__openat64_2")(dirfd, path, flags);
  }
  return -1;
}

int callRealIoctl(IoctlCall call, int fd, unsigned long request, void* arg) {
  if (call == IoctlCall::IoctlTime64) {
    if (IoctlFn fn = real(real_ioctl_time64, "__ioctl_time64")) return fn(fd, request, arg);
  }
  return real(real_ioctl, "ioctl")(fd, request, arg);
}

int callRealClose(int fd) {
  return real(real_close, "close")(fd);
}

// ---- The emulated descriptors. A table the signal handlers can read: atomics, no lock.

enum Kind : uint8_t { kNone = 0, kI2c, kChip, kLine };
constexpr int kFdLimit = 1024;
std::atomic<uint8_t> fd_kind[kFdLimit];
std::atomic<int16_t> fd_request[kFdLimit];  // a line descriptor's request slot

// Set once the robot is switched on; never again null.
std::atomic<EmulatedRobot*> active_robot{nullptr};

Kind kindOf(int fd) {
  if (fd < 0 || fd >= kFdLimit) return kNone;
  return static_cast<Kind>(fd_kind[fd].load());
}

// A descriptor of the process's own for an emulated node: the number cannot clash with
// anything the process opens, and what is not ours to answer (a read, a poll) meets /dev/null.
int placeholderDescriptor(int flags) {
  const int fd = real(real_open, "open")("/dev/null", O_RDWR | (flags & O_CLOEXEC), 0u);
  if (fd < 0) return -1;
  if (fd >= kFdLimit) {
    callRealClose(fd);
    errno = EMFILE;
    return -1;
  }
  return fd;
}

// The device nodes of the robot's kernel.
enum class Node { Other, I2cBus, NoI2cBus, GpioChip, NoGpioChip };

Node nodeOf(const char* path) {
  const std::string_view p(path);
  if (p == "/dev/i2c-1") return Node::I2cBus;
  if (p.substr(0, 9) == "/dev/i2c-") return Node::NoI2cBus;  // the robot has one bus
  if (p == "/dev/gpiochip0") return Node::GpioChip;
  if (p.substr(0, 13) == "/dev/gpiochip") return Node::NoGpioChip;
  return Node::Other;
}

int chipIoctl(EmulatedGpioChip& chip, unsigned long request, void* arg) {
  if (arg == nullptr) return -EFAULT;
  switch (request) {
    case GPIO_GET_CHIPINFO_IOCTL:
      return chip.chipInfo(*static_cast<gpiochip_info*>(arg));
    case GPIO_V2_GET_LINEINFO_IOCTL:
      return chip.lineInfo(*static_cast<gpio_v2_line_info*>(arg));
    case GPIO_V2_GET_LINE_IOCTL: {
      const int fd = placeholderDescriptor(O_CLOEXEC);
      if (fd < 0) return -errno;
      auto& request_data = *static_cast<gpio_v2_line_request*>(arg);
      const int slot = chip.requestLines(request_data, fd);
      if (slot < 0) {
        callRealClose(fd);
        return slot;
      }
      fd_request[fd].store(static_cast<int16_t>(slot));
      fd_kind[fd].store(kLine);
      return 0;
    }
    default:
      return -ENOTTY;  // the first version of the interface and the line watches: not here
  }
}

int lineIoctl(EmulatedGpioChip& chip, int slot, unsigned long request, void* arg) {
  if (arg == nullptr) return -EFAULT;
  switch (request) {
    case GPIO_V2_LINE_SET_VALUES_IOCTL:
      return chip.setValues(slot, *static_cast<gpio_v2_line_values*>(arg));
    case GPIO_V2_LINE_GET_VALUES_IOCTL:
      return chip.getValues(slot, *static_cast<gpio_v2_line_values*>(arg));
    default:
      return -ENOTTY;
  }
}

// ---- Switching on.

bool samePath(const char* a, const char* b) {
  char ra[PATH_MAX], rb[PATH_MAX];
  return a != nullptr && b != nullptr && realpath(a, ra) != nullptr && realpath(b, rb) != nullptr &&
         std::strcmp(ra, rb) == 0;
}

// Started by the loader (ld.so --preload LIB PROGRAM), the process's name is the program's
// path and its executable the loader; started with LD_PRELOAD, both are the program.
bool isTheRobotBinary(const char* program) {
  return samePath(program, program_invocation_name) || samePath(program, "/proc/self/exe");
}

EmulationSettings settingsFromEnvironment() {
  EmulationSettings settings;
  if (const char* record = std::getenv(kLineRecordEnvVar)) settings.line_record_path = record;
  if (const char* words = std::getenv(kMiswiringEnvVar)) {
    std::string bad;
    const auto mistakes = parseMiswiring(words, bad);
    if (!mistakes)
      failRunStart(std::string(kMiswiringEnvVar) + ": no wiring mistake '" + bad + "'");
    settings.miswiring = *mistakes;
  }
  return settings;
}

void finishAtExit() {
  if (EmulatedRobot* robot = active_robot.load()) robot->finishAtExit();
}

__attribute__((constructor)) void switchOn() {
  const char* program = std::getenv(kProgramEnvVar);
  // Any other process (the shell popen starts, usbSearch, a tool run by hand) gets the system.
  if (program == nullptr || !isTheRobotBinary(program)) return;
  const Expected<RunConfig> config = readRunConfigFromEnvironment();
  if (!config) failRunStart(config.message());
  EmulatedRobot& robot = EmulatedRobot::start(*config, settingsFromEnvironment());
  std::atexit(finishAtExit);
  active_robot.store(&robot);
}

}  // namespace

bool openTakesMode(int flags) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

int preloadOpen(OpenCall call, int dirfd, const char* path, int flags, unsigned mode) {
  EmulatedRobot* robot = active_robot.load();
  if (robot == nullptr || path == nullptr) return callRealOpen(call, dirfd, path, flags, mode);
  switch (nodeOf(path)) {
    case Node::Other:
      return callRealOpen(call, dirfd, path, flags, mode);
    case Node::NoI2cBus:
    case Node::NoGpioChip:
      errno = ENOENT;
      return -1;
    case Node::I2cBus: {
      if (!robot->hasI2cBus()) {
        errno = ENOENT;  // the IO-board robot has no bus wired
        return -1;
      }
      const int fd = placeholderDescriptor(flags);
      if (fd < 0) return -1;
      robot->i2cOpened(fd);
      fd_kind[fd].store(kI2c);
      return fd;
    }
    case Node::GpioChip: {
      const int fd = placeholderDescriptor(flags);
      if (fd < 0) return -1;
      fd_kind[fd].store(kChip);
      return fd;
    }
  }
  return -1;
}

int preloadIoctl(IoctlCall call, int fd, unsigned long request, void* arg) {
  EmulatedRobot* robot = active_robot.load();
  const Kind kind = kindOf(fd);
  if (robot == nullptr || kind == kNone) return callRealIoctl(call, fd, request, arg);
  const int saved_errno = errno;
  int result = -ENOTTY;
  switch (kind) {
    case kI2c:
      result = robot->i2cIoctl(fd, request, arg);
      break;
    case kChip:
      result = chipIoctl(robot->gpio(), request, arg);
      break;
    case kLine:
      result = lineIoctl(robot->gpio(), fd_request[fd].load(), request, arg);
      break;
    case kNone:
      break;
  }
  if (result < 0) {
    errno = -result;
    return -1;
  }
  errno = saved_errno;
  return result;
}

int preloadClose(int fd) {
  EmulatedRobot* robot = active_robot.load();
  const Kind kind = kindOf(fd);
  if (robot != nullptr && kind != kNone) {
    fd_kind[fd].store(kNone);
    if (kind == kI2c) robot->i2cClosed(fd);
    if (kind == kLine) robot->gpio().release(fd_request[fd].load());
  }
  return callRealClose(fd);
}

}  // namespace sim::hil
