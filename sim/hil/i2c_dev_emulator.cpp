/*
 * Translates i2c-dev ioctls into byte and word calls on the simulated bus. The SMBus path uses the
 * address bound earlier by I2C_SLAVE, while the message path takes its address from the messages
 * themselves. Both get a bus handle for that address, clear errno, make one bus call, and turn a
 * failure into a negative errno. Values read go back through the caller's own buffers, not through
 * the return value.
 */
#include "sim/hil/i2c_dev_emulator.h"

#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <cerrno>

namespace sim::hil {

namespace {

// The kernel's own limit on the messages of one I2C_RDWR.
constexpr uint32_t kMostMessages = 42;

}  // namespace

// Opens the bus once for each address and reuses the handle afterwards. A failed open is not
// remembered, so the next transfer to that address tries again.
int I2cDevEmulator::handleFor(int address) {
  auto it = handles_.find(address);
  if (it != handles_.end()) return it->second;
  const int handle = bus_.open(address);
  if (handle >= 0) handles_[address] = handle;
  return handle;
}

// Relies on the caller having set errno to 0 before the bus call; otherwise an older error could
// be reported as this one. A failure that leaves errno at 0 becomes -EIO.
int I2cDevEmulator::busResult(int result) const {
  if (result >= 0) return result;
  return errno != 0 ? -errno : -EIO;
}

int I2cDevEmulator::ioctl(unsigned long request, void* arg) {
  switch (request) {
    case I2C_SLAVE:
    case I2C_SLAVE_FORCE: {
      // The argument is the address itself, not a pointer to it. Addresses have 7 bits, so 0x7F is
      // the highest accepted, and nothing is opened until a transfer needs it.
      const unsigned long address = reinterpret_cast<unsigned long>(arg);
      if (address > 0x7F) return -EINVAL;
      address_ = static_cast<int>(address);
      return 0;
    }
    case I2C_TENBIT:
      return arg == nullptr ? 0 : -EINVAL;  // no 10-bit parts on this bus
    case I2C_PEC:
      return arg == nullptr ? 0 : -EINVAL;  // nor packet error checking
    // Accepted without effect, so a program that tunes these carries on as usual.
    case I2C_RETRIES:
    case I2C_TIMEOUT:
      return 0;
    case I2C_FUNCS:
      if (arg == nullptr) return -EFAULT;
      *static_cast<unsigned long*>(arg) = kFunctions;
      return 0;
    case I2C_SMBUS:
      return smbus(arg);
    case I2C_RDWR:
      return readWrite(arg);
    default:
      return -ENOTTY;
  }
}

int I2cDevEmulator::smbus(void* arg) {
  if (arg == nullptr) return -EFAULT;
  const auto& call = *static_cast<i2c_smbus_ioctl_data*>(arg);
  const bool read = call.read_write == I2C_SMBUS_READ;
  if (!read && call.read_write != I2C_SMBUS_WRITE) return -EINVAL;
  // Sending a single byte is the one supported transfer without a data pointer, since the byte
  // travels in the command field.
  const bool needs_data = call.size == I2C_SMBUS_BYTE_DATA || call.size == I2C_SMBUS_WORD_DATA ||
                          (read && call.size == I2C_SMBUS_BYTE);
  if (needs_data && call.data == nullptr) return -EFAULT;
  const int fd = handleFor(address_);
  int result = 0;
  // Cleared after the handle lookup, which may itself open the bus and leave an errno behind.
  errno = 0;
  switch (call.size) {
    case I2C_SMBUS_BYTE:
      result = read ? bus_.receiveByte(fd) : bus_.sendByte(fd, call.command);
      if (read && result >= 0) call.data->byte = static_cast<__u8>(result);
      break;
    case I2C_SMBUS_BYTE_DATA:
      result = read ? bus_.readByteData(fd, call.command)
                    : bus_.writeByteData(fd, call.command, call.data->byte);
      if (read && result >= 0) call.data->byte = static_cast<__u8>(result);
      break;
    case I2C_SMBUS_WORD_DATA:
      result = read ? bus_.readWordData(fd, call.command)
                    : bus_.writeWordData(fd, call.command, call.data->word);
      if (read && result >= 0) call.data->word = static_cast<__u16>(result);
      break;
    default:
      // Quick, block and process-call transfers: no part here speaks them.
      return -EOPNOTSUPP;
  }
  // A read's result has already gone into the caller's data, so success is a plain 0 even when the
  // value read was not.
  return result < 0 ? busResult(result) : 0;
}

int I2cDevEmulator::readWrite(void* arg) {
  if (arg == nullptr) return -EFAULT;
  const auto& call = *static_cast<i2c_rdwr_ioctl_data*>(arg);
  if (call.nmsgs > kMostMessages) return -EINVAL;
  if (call.nmsgs == 0 || call.msgs == nullptr) return -EINVAL;
  const i2c_msg* m = call.msgs;
  // Every message is checked before the bus is touched, so a bad second message cannot leave the
  // first one carried out.
  for (uint32_t i = 0; i < call.nmsgs; ++i) {
    if ((m[i].flags & I2C_M_TEN) != 0 || m[i].addr > 0x7F) return -EINVAL;
    if (m[i].len > 0 && m[i].buf == nullptr) return -EFAULT;
  }
  auto reads = [](const i2c_msg& msg) { return (msg.flags & I2C_M_RD) != 0; };
  // The address bound by I2C_SLAVE plays no part here.
  const int fd = handleFor(m[0].addr);
  errno = 0;
  int result = -1;
  // The shapes of the SMBus transfers, which are what the parts on the bus understand.
  if (call.nmsgs == 1 && reads(m[0]) && m[0].len == 1) {
    result = bus_.receiveByte(fd);
    if (result >= 0) m[0].buf[0] = static_cast<__u8>(result);
  } else if (call.nmsgs == 1 && !reads(m[0]) && m[0].len >= 1 && m[0].len <= 3) {
    // The first byte is the register and a word follows low byte first: 0x10, 0x34, 0x12 writes
    // 0x1234 to register 0x10.
    const __u8* b = m[0].buf;
    result = m[0].len == 1   ? bus_.sendByte(fd, b[0])
             : m[0].len == 2 ? bus_.writeByteData(fd, b[0], b[1])
                             : bus_.writeWordData(fd, b[0], b[1] | (b[2] << 8));
  } else if (call.nmsgs == 2 && !reads(m[0]) && m[0].len == 1 && reads(m[1]) &&
             m[1].addr == m[0].addr && (m[1].len == 1 || m[1].len == 2)) {
    if (m[1].len == 1) {
      result = bus_.readByteData(fd, m[0].buf[0]);
      if (result >= 0) m[1].buf[0] = static_cast<__u8>(result);
    } else {
      // The one-byte write names the register and the read that follows fetches from it, so the
      // pair becomes a single bus call. A word of 0x1234 fills the buffer with 0x34, then 0x12.
      result = bus_.readWordData(fd, m[0].buf[0]);
      if (result >= 0) {
        m[1].buf[0] = static_cast<__u8>(result & 0xFF);
        m[1].buf[1] = static_cast<__u8>(result >> 8);
      }
    }
  } else {
    return -EOPNOTSUPP;
  }
  if (result < 0) return busResult(result);
  return static_cast<int>(call.nmsgs);  // the kernel returns the messages carried
}

}  // namespace sim::hil
