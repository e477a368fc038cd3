// A device on the simulated I2C bus, at the level of what it sees on the wire: its address
// called at a time, then bytes written to it or read from it. A register read reaches it as
// a write of the register index followed by a read.
#pragma once

#include <cstdint>
#include <span>

namespace sim {

class I2cDevice {
 public:
  virtual ~I2cDevice() = default;

  // Whether the device acknowledges `address` at time `t_ns`.
  virtual bool answers(uint8_t address, int64_t t_ns) const = 0;

  // The master writes `bytes`; false when the device does not acknowledge one of them.
  virtual bool receive(std::span<const uint8_t> bytes, int64_t t_ns) = 0;

  // The master reads `bytes.size()` bytes into `bytes`.
  virtual bool transmit(std::span<uint8_t> bytes, int64_t t_ns) = 0;
};

}  // namespace sim
