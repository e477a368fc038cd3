#include "sim/devices/i2c_bus.h"

#include <array>
#include <cerrno>
#include <cstdio>

namespace sim {

namespace {
// SCL clocks per transaction: 9 per byte (8 bits and the acknowledge) and one each for the
// start, a repeated start and the stop.
constexpr int kClocksByte = 9;
constexpr int kClocksSendReceive = 2 * kClocksByte + 2;    // S addr d P
constexpr int kClocksWriteByteData = 3 * kClocksByte + 2;  // S addr reg d P
constexpr int kClocksWriteWordData = 4 * kClocksByte + 2;  // S addr reg lo hi P
constexpr int kClocksReadByteData = 4 * kClocksByte + 3;   // S addr reg Sr addr [d] P
constexpr int kClocksReadWordData = 5 * kClocksByte + 3;   // S addr reg Sr addr [lo][hi] P
}  // namespace

I2cBus::I2cBus(VirtualClock& clock, FileDescriptors& fds, const MachineTiming& timing)
    : clock_(clock), fds_(fds), timing_(timing) {}

Expected<void> I2cBus::attach(int bus, uint8_t address, I2cAddressing addressing, std::string name,
                              I2cDevice& device) {
  for (const I2cAttachment& other : table_) {
    const bool shared =
        addressing == I2cAddressing::Movable && other.addressing == I2cAddressing::Movable;
    if (other.bus != bus || other.address != address || shared) continue;
    char where[48];
    std::snprintf(where, sizeof where, "I2C bus %d, address 0x%02x: ", bus, address);
    return Error{where + name + " clashes with " + other.name};
  }
  table_.push_back({bus, address, addressing, std::move(name), &device});
  return {};
}

int I2cBus::open(int address) {
  clock_.charge(timing_.syscall_ns);
  if (address < 0 || address > 0x7F) {
    errno = EINVAL;
    return -1;
  }
  int fd = fds_.allocate();
  handles_[fd] = Handle{kPiBus, static_cast<uint8_t>(address)};
  return fd;
}

int I2cBus::transact(int fd, I2cKind kind, uint8_t reg, std::span<const uint8_t> out,
                     std::span<uint8_t> in, int scl_clocks) {
  auto handle = handles_.find(fd);
  if (handle == handles_.end()) {
    clock_.charge(timing_.syscall_ns);
    errno = EBADF;
    return -1;
  }
  const int bus = handle->second.bus;
  const uint8_t address = handle->second.address;
  // The transaction completes at the end of its wire time; a tick due meanwhile runs first,
  // as the kernel would finish one whole transaction before the next.
  clock_.charge(timing_.i2c_call_overhead_ns + scl_clocks * timing_.i2c_scl_ns);
  int64_t t = clock_.now();
  ++count_;

  // Every device that acknowledges the address takes part: written bytes reach all of them
  // and read bytes are the wired AND of what they drive, as on the open-drain lines.
  std::vector<I2cDevice*> answering;
  for (const I2cAttachment& part : table_) {
    if (part.bus != bus) continue;
    if (part.addressing == I2cAddressing::Fixed && part.address != address) continue;
    if (part.device->answers(address, t)) answering.push_back(part.device);
  }
  bool ok = !answering.empty();
  if (fail_next_ > 0) {
    --fail_next_;
    ok = false;
  }
  if (ok && !out.empty()) {
    for (I2cDevice* device : answering) ok = device->receive(out, t) && ok;
  }
  if (ok && !in.empty()) {
    std::array<uint8_t, 2> part{};
    for (uint8_t& b : in) b = 0xFF;
    for (I2cDevice* device : answering) {
      std::span<uint8_t> buf(part.data(), in.size());
      ok = device->transmit(buf, t) && ok;
      for (size_t i = 0; i < in.size(); ++i) in[i] &= buf[i];
    }
  }
  int result = -1;
  if (ok) {
    if (in.size() == 1)
      result = in[0];
    else if (in.size() == 2)
      result = in[0] | (in[1] << 8);
    else
      result = 0;
  } else {
    errno = EREMOTEIO;  // what the Pi's controller gives for a missing acknowledge
  }
  if (recording_) {
    int value = result;
    if (in.empty()) {
      value = out.size() >= 2 ? out[out.size() - 1] : (out.empty() ? 0 : out[0]);
      if (kind == I2cKind::WriteWordData) value = out[1] | (out[2] << 8);
    }
    log_.push_back(I2cTransfer{t, address, kind, reg, in.empty() ? value : result, ok});
  }
  return result;
}

int I2cBus::receiveByte(int fd) {
  std::array<uint8_t, 1> in{};
  return transact(fd, I2cKind::ReceiveByte, 0, {}, in, kClocksSendReceive);
}

int I2cBus::sendByte(int fd, int value) {
  std::array<uint8_t, 1> out{static_cast<uint8_t>(value)};
  return transact(fd, I2cKind::SendByte, 0, out, {}, kClocksSendReceive);
}

int I2cBus::readByteData(int fd, int reg) {
  std::array<uint8_t, 1> out{static_cast<uint8_t>(reg)};
  std::array<uint8_t, 1> in{};
  return transact(fd, I2cKind::ReadByteData, out[0], out, in, kClocksReadByteData);
}

int I2cBus::readWordData(int fd, int reg) {
  std::array<uint8_t, 1> out{static_cast<uint8_t>(reg)};
  std::array<uint8_t, 2> in{};
  return transact(fd, I2cKind::ReadWordData, out[0], out, in, kClocksReadWordData);
}

int I2cBus::writeByteData(int fd, int reg, int value) {
  std::array<uint8_t, 2> out{static_cast<uint8_t>(reg), static_cast<uint8_t>(value)};
  return transact(fd, I2cKind::WriteByteData, out[0], out, {}, kClocksWriteByteData);
}

int I2cBus::writeWordData(int fd, int reg, int value) {
  std::array<uint8_t, 3> out{static_cast<uint8_t>(reg), static_cast<uint8_t>(value & 0xFF),
                             static_cast<uint8_t>((value >> 8) & 0xFF)};
  return transact(fd, I2cKind::WriteWordData, out[0], out, {}, kClocksWriteWordData);
}

}  // namespace sim
