// Serves a SerialDevice on the master side of a pseudo-terminal, in real time, so a program
// can open the slave path as its serial port and run the real termios path against the model.
//
// The device's clock is the time since the server started. Host bytes are stamped as they
// would arrive over the wire (one byte time apart); device bytes are written to the master
// once their time has come. A discard of the slave's unread input (tcflush) reaches the
// device as dropPendingToHost, through the terminal's packet mode.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "sim/core/expected.h"
#include "sim/devices/serial_device.h"

namespace sim {

class PtyServer {
 public:
  // Serves `device` from now on, or says why no pseudo-terminal can be had.
  static Expected<std::unique_ptr<PtyServer>> start(SerialDevice& device,
                                                    int64_t host_byte_ns = 86'806);
  ~PtyServer();
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;

  // The path a host opens as its serial device.
  const std::string& slavePath() const { return slavePath_; }

  // Runs `f` while the serving thread keeps off the device: the way to reach the device's
  // back doors while it is served.
  template <class F>
  decltype(auto) withDevice(F&& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    return f();
  }

 private:
  PtyServer(SerialDevice& device, int64_t host_byte_ns, int master, int held_slave, int wake,
            std::string slave_path);
  void serve();
  int64_t nowNs() const;

  SerialDevice& device_;
  const int64_t hostByteNs_;
  const int master_;
  const int heldSlave_;  // keeps the line up while the host has it closed
  const int wake_;       // eventfd that ends the serving thread
  const std::string slavePath_;
  const int64_t startNs_;
  std::mutex mutex_;
  std::thread thread_;  // last: it starts serving once everything else is in place
};

}  // namespace sim
