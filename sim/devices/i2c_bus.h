// The simulated I2C buses: one table of the parts, {bus, address, device}, checked for two
// parts on one address when each is attached; handles bound to a 7-bit address on the Pi's
// bus; SMBus transactions routed to the parts that answer the address, and the wire time of
// each charged on the clock.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/core/expected.h"
#include "sim/core/machine_timing.h"
#include "sim/core/virtual_clock.h"
#include "sim/devices/back_doors.h"
#include "sim/devices/file_descriptors.h"
#include "sim/devices/i2c_device.h"

namespace sim {

enum class I2cKind {
  ReceiveByte,
  SendByte,
  ReadByteData,
  ReadWordData,
  WriteByteData,
  WriteWordData
};

// One transaction as the bus saw it, for tests and the trace.
struct I2cTransfer {
  int64_t t_ns;
  uint8_t address;
  I2cKind kind;
  uint8_t reg;  // 0 for the plain byte transfers
  int value;    // the byte or word written or read; -1 for a failed read
  bool ok;
};

// How a part takes its address.
enum class I2cAddressing {
  Fixed,  // wired: the part answers there and nowhere else
  // Booted at the address and moved away by its driver (the VL53L0X): several may share
  // it, since the driver wakes them one at a time through their shutdown lines.
  Movable,
};

// One part of the bus table.
struct I2cAttachment {
  int bus;
  uint8_t address;
  I2cAddressing addressing;
  std::string name;  // for the clash message
  I2cDevice* device;
};

class I2cBus : public BusBackDoor {
 public:
  // The bus the wiringPi calls open (/dev/i2c-1 on the Pi).
  static constexpr int kPiBus = 1;

  I2cBus(VirtualClock& clock, FileDescriptors& fds, const MachineTiming& timing);

  // Adds a part to the table. Two parts on one bus and address clash (an error naming
  // both), unless both are movable. The part must outlive the bus.
  Expected<void> attach(int bus, uint8_t address, I2cAddressing addressing, std::string name,
                        I2cDevice& device);
  const std::vector<I2cAttachment>& table() const { return table_; }

  // Binds a handle to `address` (0..0x7F) on the Pi's bus. As on Linux nothing is sent, so
  // this succeeds whether or not anything answers there. Returns -1 for an address out of
  // range.
  int open(int address);

  // The SMBus transactions: the value read, or 0 after a write; -1 on a bad handle, a
  // device that does not acknowledge, or an injected failure (errno is set as Linux does).
  int receiveByte(int fd);
  int sendByte(int fd, int value);
  int readByteData(int fd, int reg);
  int readWordData(int fd, int reg);  // low byte first on the wire
  int writeByteData(int fd, int reg, int value);
  int writeWordData(int fd, int reg, int value);

  // BusBackDoor
  void failNextTransfers(int count) override { fail_next_ = count; }

  // What the bus saw, for tests and benchmarks.
  void setRecording(bool on) { recording_ = on; }
  const std::vector<I2cTransfer>& transfers() const { return log_; }
  uint64_t transferCount() const { return count_; }

 private:
  int transact(int fd, I2cKind kind, uint8_t reg, std::span<const uint8_t> out,
               std::span<uint8_t> in, int scl_clocks);

  VirtualClock& clock_;
  FileDescriptors& fds_;
  const MachineTiming& timing_;
  std::vector<I2cAttachment> table_;  // in the order attached
  struct Handle {
    int bus;
    uint8_t address;
  };
  std::map<int, Handle> handles_;
  int fail_next_ = 0;
  bool recording_ = false;
  std::vector<I2cTransfer> log_;
  uint64_t count_ = 0;
};

}  // namespace sim
