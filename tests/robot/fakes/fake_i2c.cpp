/*
 * Plays the far end of the I2C bus: a handle is turned into an address, the model there answers,
 * and the transfer is logged whether or not it succeeded. Expander writes reach the other models:
 * the latch at 0x20 drives the ToF shutdown lines and the one at 0x21 the counter board, whose
 * bytes come back through 0x27. The tof calls are built on the same wiringPi calls, so their
 * traffic is logged too.
 */
#include "fake_i2c.h"

#include <chrono>
#include <thread>

#include "platform/tof.h"
#include "platform/wiringPiI2C.h"

namespace fake {

namespace {

constexpr int kShutdownExpander = 0x20;
constexpr int kControlExpander = 0x21;
constexpr int kDataExpander = 0x27;

int latchIndex(int address) {
  switch (address) {
    case kShutdownExpander:
      return 0;
    case kControlExpander:
      return 1;
    case kDataExpander:
      return 2;
    default:
      return -1;
  }
}

// The counter board's data lines reach the expander in the opposite order, so its bit 0 is read as
// bit 7: 0x01 becomes 0x80.
int reverse(int byte) {
  int out = 0;
  for (int bit = 0; bit < 8; ++bit)
    if ((byte >> bit) & 1) out |= 1 << (7 - bit);
  return out;
}

// A line at 0 holds its chip in shutdown. A chip that wakes is back at 0x29, so chips have to be
// woken one at a time, each moved to its own address before the next.
void updateTofShutdown(Bus& b) {
  const int lines = b.expander_latch[0];
  for (TofChip& chip : b.tof) {
    const bool up = ((lines >> chip.shutdown_pin) & 1) != 0;
    if (!up) {
      chip.awake = false;
      chip.address = 0x29;  // the address register does not survive shutdown
    } else if (!chip.awake) {
      chip.awake = true;
    }
  }
}

// The chips answering at an address; more than one is a bus collision.
std::vector<TofChip*> chipsAt(Bus& b, int address) {
  std::vector<TofChip*> found;
  for (TofChip& chip : b.tof)
    if (chip.awake && chip.address == address) found.push_back(&chip);
  return found;
}

int expanderRead(Bus& b, int address) {
  const int index = latchIndex(address);
  if (index < 0) return -1;
  int levels = b.expander_latch[index];
  // A PCF8574 pin reads low when either its latch or the outside pulls it low, so the counter byte
  // comes through whole only while this latch is 0xFF.
  if (address == kDataExpander) levels &= reverse(b.counter.busByte());
  return levels;
}

bool expanderWrite(Bus& b, int address, int value) {
  const int index = latchIndex(address);
  if (index < 0) return false;
  b.expander_latch[index] = value & 0xFF;
  if (address == kShutdownExpander) updateTofShutdown(b);
  if (address == kControlExpander) b.counter.writeControl(value & 0xFF);
  return true;
}

int tofRegisterRead(TofChip& chip, int reg) {
  switch (reg) {
    case 0x00:  // start bit stays set until the chip takes the start
      return chip.mode == TofMode::NeverStarts && chip.started ? 0x01 : 0x00;
    case 0x13:  // result interrupt status: ready when the low bits are set
      return chip.mode == TofMode::NeverFinishes ? 0x00 : 0x07;
    default:
      return 0;
  }
}

// Logs the data of a write even when it failed, but the result of a read; handing result back lets
// the callers return it directly.
int record(Bus& b, int handle, Op op, int reg, int value, int result) {
  b.log.push_back(
      {b.addressOf(handle), op, reg,
       op == Op::Write || op == Op::WriteReg8 || op == Op::WriteReg16 ? value : result});
  return result;
}

}  // namespace

void CounterBoard::writeControl(int value) {
  // Both pulses are active low and the latch comes first: a byte with both bits low saves the
  // counts before they are zeroed.
  if ((value & 0x04) == 0) {  // latch
    out_a = count_a;
    out_b = count_b;
  }
  if ((value & 0x08) == 0) {  // clear
    count_a = 0;
    count_b = 0;
    ++clears;
  }
  control = value;
}

// The lowest enable bit that is 0 picks the byte. With out_a at 0x1234, control 0xEF gives 0x34
// and 0xDF gives 0x12; with no enable low the bus reads 0xFF.
int CounterBoard::busByte() const {
  if ((control & 0x10) == 0) return out_a & 0xFF;
  if ((control & 0x20) == 0) return out_a >> 8;
  if ((control & 0x40) == 0) return out_b & 0xFF;
  if ((control & 0x80) == 0) return out_b >> 8;
  return 0xFF;
}

Bus::Bus() {
  // front, left, right, back on expander outputs 6, 0, 4, 2; all awake at power-on.
  const int pins[4] = {6, 0, 4, 2};
  for (int i = 0; i < 4; ++i) {
    tof[i].shutdown_pin = pins[i];
    tof[i].awake = true;
  }
}

// Handles start at 3, so the first set-up is index 0. An unknown handle gives -1, which matches no
// expander and no chip, so its transfers fail.
int Bus::addressOf(int handle) const {
  const int index = handle - 3;
  return index >= 0 && index < static_cast<int>(handles.size()) ? handles[index] : -1;
}

std::vector<Transfer> Bus::transfersTo(int address, size_t from) const {
  std::vector<Transfer> out;
  for (size_t i = from; i < log.size(); ++i)
    if (log[i].address == address) out.push_back(log[i]);
  return out;
}

Bus& bus() {
  static Bus& b = *new Bus;  // never destroyed: the layer's exit hook may still use it
  return b;
}

}  // namespace fake

using fake::Op;

namespace fake {
namespace {
void slowTransfer(const Bus& b) {
  const int us = b.transfer_delay_us.load();
  if (us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
}
}  // namespace
}  // namespace fake

int wiringPiI2CSetup(int devId) {
  fake::Bus& b = fake::bus();
  std::lock_guard lock(b.mutex);
  if (!b.present) return -1;
  b.handles.push_back(devId);
  return static_cast<int>(b.handles.size()) + 2;
}

int wiringPiI2CRead(int fd) {
  fake::Bus& b = fake::bus();
  fake::slowTransfer(b);
  std::lock_guard lock(b.mutex);
  const int value = b.fail_transfers ? -1 : fake::expanderRead(b, b.addressOf(fd));
  return fake::record(b, fd, Op::Read, 0, 0, value);
}

int wiringPiI2CWrite(int fd, int data) {
  fake::Bus& b = fake::bus();
  fake::slowTransfer(b);
  std::lock_guard lock(b.mutex);
  const bool ok = !b.fail_transfers && fake::expanderWrite(b, b.addressOf(fd), data);
  return fake::record(b, fd, Op::Write, 0, data & 0xFF, ok ? 0 : -1);
}

int wiringPiI2CReadReg8(int fd, int reg) {
  fake::Bus& b = fake::bus();
  std::lock_guard lock(b.mutex);
  // Exactly one chip must answer; none, or a collision, gives -1.
  auto chips = fake::chipsAt(b, b.addressOf(fd));
  if (chips.size() > 1) ++b.collisions;
  const int value = chips.size() == 1 ? fake::tofRegisterRead(*chips[0], reg) : -1;
  return fake::record(b, fd, Op::ReadReg8, reg, 0, value);
}

int wiringPiI2CReadReg16(int fd, int reg) {
  fake::Bus& b = fake::bus();
  std::lock_guard lock(b.mutex);
  auto chips = fake::chipsAt(b, b.addressOf(fd));
  if (chips.size() > 1) ++b.collisions;
  int value = -1;
  if (chips.size() == 1) {
    // The chip keeps the range high byte first; the SMBus word brings the low address first.
    const int range = reg == 0x1E ? chips[0]->distance_mm & 0xFFFF : 0;
    // A distance of 500 is 0x01F4 and leaves here as 0xF401; tofReadDistance swaps it back.
    value = ((range >> 8) & 0xFF) | ((range & 0xFF) << 8);
  }
  return fake::record(b, fd, Op::ReadReg16, reg, 0, value);
}

int wiringPiI2CWriteReg8(int fd, int reg, int data) {
  fake::Bus& b = fake::bus();
  std::lock_guard lock(b.mutex);
  auto chips = fake::chipsAt(b, b.addressOf(fd));
  if (chips.size() > 1) ++b.collisions;
  bool ok = chips.size() == 1;
  if (ok) {
    fake::TofChip& chip = *chips[0];
    // Handles opened for the old address do not follow the chip, which is why tofChangeAddress
    // opens a new one.
    if (reg == 0x8A) chip.address = data & 0x7F;
    if (reg == 0x00 && (data & 1)) chip.started = true;
    if (reg == 0x88) ++chip.inits;
  }
  return fake::record(b, fd, Op::WriteReg8, reg, data & 0xFF, ok ? 0 : -1);
}

int wiringPiI2CWriteReg16(int fd, int reg, int data) {
  fake::Bus& b = fake::bus();
  std::lock_guard lock(b.mutex);
  return fake::record(b, fd, Op::WriteReg16, reg, data & 0xFFFF, -1);
}

// ---- A stand-in for the VL53L0X driver, over the same bus -----------------------------------

int tofInit(int address, int longRange) {
  const int handle = wiringPiI2CSetup(address);
  if (longRange != 0) wiringPiI2CWriteReg8(handle, 0x88, 0x00);  // marks the chip set up
  return handle;
}

int tofChangeAddress(int handle, int newAddress) {
  wiringPiI2CWriteReg8(handle, 0x8A, newAddress & 0x7F);
  return wiringPiI2CSetup(newAddress);
}

// Gives -1 when the start is not taken, and 65535 when no result becomes ready or the range cannot
// be read. Each transfer locks by itself, so transfers of other threads may fall in between.
int tofReadDistance(int handle) {
  if (wiringPiI2CWriteReg8(handle, 0x00, 0x01) < 0) return -1;
  if (wiringPiI2CReadReg8(handle, 0x00) & 0x01) return -1;
  if ((wiringPiI2CReadReg8(handle, 0x13) & 0x07) == 0) return 65535;
  const int word = wiringPiI2CReadReg16(handle, 0x1E);
  if (word < 0) return 65535;
  wiringPiI2CWriteReg8(handle, 0x0B, 0x01);
  return ((word & 0xFF) << 8) | ((word >> 8) & 0xFF);
}
