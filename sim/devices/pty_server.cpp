// The pseudo-terminal server: one thread that moves bytes between the master side and the
// device, mapping real time to the device's clock.
#include "sim/devices/pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace sim {

namespace {

constexpr int64_t kIdlePollNs = 100'000'000;  // nothing due: look again after 0.1 s
constexpr int64_t kRetryNs = 1'000'000;

int64_t monotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Error failure(const char* what) {
  return Error{std::string("pseudo-terminal: ") + what + ": " + std::strerror(errno)};
}

}  // namespace

Expected<std::unique_ptr<PtyServer>> PtyServer::start(SerialDevice& device, int64_t host_byte_ns) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master < 0) return failure("posix_openpt");
  // Closes the master on every way out but the last.
  auto give_up = [master](const char* what) {
    const Error error = failure(what);
    close(master);
    return error;
  };
  if (grantpt(master) != 0 || unlockpt(master) != 0) return give_up("grantpt/unlockpt");
  char name[128];
  if (ptsname_r(master, name, sizeof name) != 0) return give_up("ptsname");
  int packet = 1;
  if (ioctl(master, TIOCPKT, &packet) != 0) return give_up("packet mode");
  // While no slave descriptor is open, the master reads EIO; holding one keeps it quiet.
  const int held_slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (held_slave < 0) return give_up("slave");
  const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    close(held_slave);
    return give_up("eventfd");
  }
  return std::unique_ptr<PtyServer>(
      new PtyServer(device, host_byte_ns, master, held_slave, wake, name));
}

PtyServer::PtyServer(SerialDevice& device, int64_t host_byte_ns, int master, int held_slave,
                     int wake, std::string slave_path)
    : device_(device),
      hostByteNs_(host_byte_ns),
      master_(master),
      heldSlave_(held_slave),
      wake_(wake),
      slavePath_(std::move(slave_path)),
      startNs_(monotonicNs()),
      thread_([this] { serve(); }) {}

PtyServer::~PtyServer() {
  uint64_t one = 1;
  if (write(wake_, &one, sizeof one) < 0) {
    // The thread still ends at its next idle look; nothing else to do.
  }
  thread_.join();
  close(wake_);
  close(heldSlave_);
  close(master_);
}

int64_t PtyServer::nowNs() const {
  return monotonicNs() - startNs_;
}

void PtyServer::serve() {
  std::string toMaster;  // device bytes due but not yet taken by the pseudo-terminal
  int64_t lastHostNs = 0;
  unsigned char buf[4096];
  for (;;) {
    std::optional<int64_t> due;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      due = device_.nextByteTime();
    }
    int64_t waitNs = kIdlePollNs;
    if (!toMaster.empty()) waitNs = kRetryNs;
    if (due) waitNs = std::min(waitNs, std::max<int64_t>(0, *due - nowNs()));

    pollfd fds[2] = {{master_, static_cast<short>(POLLIN | (toMaster.empty() ? 0 : POLLOUT)), 0},
                     {wake_, POLLIN, 0}};
    timespec timeout{static_cast<time_t>(waitNs / 1'000'000'000),
                     static_cast<long>(waitNs % 1'000'000'000)};
    int ready = ppoll(fds, 2, &timeout, nullptr);
    if (ready < 0 && errno != EINTR) return;
    if (fds[1].revents & POLLIN) return;

    if (fds[0].revents & POLLIN) {
      ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (buf[0] == TIOCPKT_DATA) {
          int64_t now = nowNs();
          for (ssize_t k = 1; k < n; ++k) {
            lastHostNs = std::max(now, lastHostNs) + hostByteNs_;
            device_.hostSent(buf[k], lastHostNs);
          }
        } else if (buf[0] & TIOCPKT_FLUSHREAD) {
          // The host discarded its unread input (tcflush with TCIFLUSH or TCIOFLUSH).
          device_.dropPendingToHost();
          toMaster.clear();
        }
      } else if (n < 0 && errno == EIO) {
        timespec pause{0, static_cast<long>(kRetryNs)};
        nanosleep(&pause, nullptr);
      }
    }

    {
      std::lock_guard<std::mutex> lock(mutex_);
      int64_t now = nowNs();
      for (auto t = device_.nextByteTime(); t && *t <= now; t = device_.nextByteTime()) {
        toMaster += static_cast<char>(device_.takeByte());
      }
    }
    if (!toMaster.empty()) {
      ssize_t n = write(master_, toMaster.data(), toMaster.size());
      if (n > 0) toMaster.erase(0, static_cast<size_t>(n));
    }
  }
}

}  // namespace sim
