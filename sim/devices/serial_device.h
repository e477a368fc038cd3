// A device at the far end of a simulated serial line (the IO board). The simulator's serial
// back-end charges wire time and moves bytes; the device decides what to answer and when.
// The same device can be served on a pseudo-terminal in real time for tests of the real
// termios path.
#pragma once

#include <cstdint>
#include <optional>

namespace sim {

class SerialDevice {
 public:
  virtual ~SerialDevice() = default;

  // A byte from the host has fully arrived at simulated time `t_ns`.
  virtual void hostSent(uint8_t byte, int64_t t_ns) = 0;

  // The time at which the next byte for the host has fully arrived, if one is pending.
  // Never earlier than the time of the host byte that caused it.
  virtual std::optional<int64_t> nextByteTime() const = 0;

  // Takes the next byte for the host; only called once its time has come.
  virtual uint8_t takeByte() = 0;

  // The host discarded its unread input (tcflush): pending bytes for the host are dropped.
  virtual void dropPendingToHost() = 0;
  // The device loses power and starts afresh (unplugged, then plugged back).
  virtual void powerCycle() {}
};

}  // namespace sim
