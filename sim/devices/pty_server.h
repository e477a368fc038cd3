// Serves a SerialDevice on the master side of a pseudo-terminal, in real time, so a program
// can open the slave path as its serial port and run the real termios path against the model.
//
// The device's clock is the time since the server started. Host bytes are stamped as they
// would arrive over the wire (one byte time apart); device bytes are written to the master
// once their time has come. A discard of the slave's unread input (tcflush) reaches the
// device as dropPendingToHost, through the terminal's packet mode.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "sim/devices/serial_device.h"

namespace sim {

class PtyServer {
 public:
  // Throws std::runtime_error when no pseudo-terminal can be had.
  explicit PtyServer(SerialDevice& device, int64_t host_byte_ns = 86'806);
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
  void serve();
  int64_t nowNs() const;

  SerialDevice& device_;
  int64_t hostByteNs_;
  int master_ = -1;
  int heldSlave_ = -1;  // keeps the line up while the host has it closed
  int wake_ = -1;       // eventfd that ends the serving thread
  std::string slavePath_;
  int64_t startNs_ = 0;
  std::mutex mutex_;
  std::thread thread_;
};

}  // namespace sim
