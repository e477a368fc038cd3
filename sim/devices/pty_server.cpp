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
#include <stdexcept>

namespace sim {

namespace {

constexpr int64_t kIdlePollNs = 100'000'000;  // nothing due: look again after 0.1 s
constexpr int64_t kRetryNs = 1'000'000;

int64_t monotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

[[noreturn]] void fail(const char* what) {
  throw std::runtime_error(std::string("pseudo-terminal: ") + what + ": " + std::strerror(errno));
}

}  // namespace

PtyServer::PtyServer(SerialDevice& device, int64_t host_byte_ns)
    : device_(device), hostByteNs_(host_byte_ns) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0) fail("posix_openpt");
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
    close(master_);
    fail("grantpt/unlockpt");
  }
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) {
    close(master_);
    fail("ptsname");
  }
  slavePath_ = name;
  int packet = 1;
  if (ioctl(master_, TIOCPKT, &packet) != 0) {
    close(master_);
    fail("packet mode");
  }
  // While no slave descriptor is open, the master reads EIO; holding one keeps it quiet.
  heldSlave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (heldSlave_ < 0 || wake_ < 0) {
    if (heldSlave_ >= 0) close(heldSlave_);
    if (wake_ >= 0) close(wake_);
    close(master_);
    fail("slave or eventfd");
  }
  startNs_ = monotonicNs();
  thread_ = std::thread([this] { serve(); });
}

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
