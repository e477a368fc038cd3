/*
 * Emulates a VL53L0X range sensor behind the wiringPi I2C calls, with a clock that moves only
 * through transfers and sleeps. The free functions at the end forward to the one registered Bus,
 * which maps a handle to an address, finds a chip answering there and logs the access. The chip
 * keeps paged registers and plays a measurement as countdowns driven by register reads. A Bus must
 * therefore exist before the driver makes any of these calls.
 */
#include "fake_vl53l0x.h"

#include <cstdint>

#include "platform/clock.h"
#include "platform/wiringPiI2C.h"

namespace fake {

namespace {

Bus* g_bus = nullptr;  // the bus the wiringPi fakes route to, one per test

constexpr int kRangeCompleteStatus = 11;

}  // namespace

// Registers not set here start at zero, because a page is zero-filled when first touched.
Vl53l0x::Vl53l0x(uint8_t stop_variable) {
  reg(0, 0xC0) = 0xEE;
  reg(0, 0xC1) = 0xAA;
  reg(0, 0xC2) = 0x10;
  reg(0, 0x8A) = 0x29;
  reg(0, 0x51) = 0x00;
  reg(0, 0x52) = 0x99;
  reg(0, 0x84) = 0x11;
  reg(1, 0x91) = stop_variable;
  reg(7, 0x92) = 0x85;  // five aperture SPADs
  for (int i = 0; i < 6; ++i) reg(0, 0xB0 + i) = 0xFF;
}

int Vl53l0x::read8(int index) {
  if (page_ == 7 && index == 0x83) return spad_info_ready ? 0x10 : 0x00;
  // The countdown runs before the value is fetched, so with a count of 1 the first read already
  // shows bit 0 cleared. A count of -1 never gets here, and the bit stays set.
  if (page_ == 0 && index == 0x00 && measuring_ && start_reads_left_ > 0) {
    if (--start_reads_left_ == 0) reg(0, 0x00) &= 0xFE;
  }
  // A start that is taken at all is taken by the time a result comes, polled or not.
  if (page_ == 0 && index == 0x13 && measuring_ && start_taken_after_reads >= 0 &&
      ready_reads_left_ > 0 && --ready_reads_left_ == 0) {
    reg(0, 0x00) &= 0xFE;
    reg(0, 0x13) = 0x04;
    reg(0, 0x14) = (kRangeCompleteStatus << 3) | 1;
    // The high byte goes to the lower index: a range of 300 is stored as 0x01, then 0x2C.
    reg(0, 0x1E) = static_cast<uint8_t>(range_mm >> 8);
    reg(0, 0x1F) = static_cast<uint8_t>(range_mm & 0xFF);
    measuring_ = false;
  }
  if (index == 0xFF) return page_;
  return reg(page_, index);
}

void Vl53l0x::write8(int index, int value) {
  if (index == 0xFF) {
    page_ = value;
    return;
  }
  reg(page_, index) = static_cast<uint8_t>(value);
  if (page_ != 0) return;
  // The start bit counts only while register 0x80 of page 0 holds zero; otherwise the value is
  // stored and no measurement begins.
  if (index == 0x00 && (value & 1) != 0 && reg(0, 0x80) == 0) {
    measuring_ = true;
    start_reads_left_ = start_taken_after_reads;
    ready_reads_left_ = ready_after_reads;
    if (start_reads_left_ == 0) reg(0, 0x00) &= 0xFE;
  } else if (index == 0x0B && (value & 1) != 0) {
    reg(0, 0x13) = 0;
  } else if (index == 0x8A) {
    // The move takes effect at once. Handles keep the address they were opened with, so the driver
    // needs a new one to reach the chip.
    address = value & 0x7F;
  }
}

Bus::Bus() {
  g_bus = this;
}
Bus::~Bus() {
  g_bus = nullptr;
}

Vl53l0x& Bus::addChip(uint8_t stop_variable) {
  // Chips are held by pointer, so references returned earlier stay valid when the vector grows.
  chips_.push_back(std::make_unique<Vl53l0x>(stop_variable));
  return *chips_.back();
}

int Bus::setup(int address) {
  if (address < 0 || address > 0x7F) return -1;
  address_of_fd_[next_fd_] = address;
  return next_fd_++;
}

Vl53l0x* Bus::chipBehind(int fd) {
  // Time passes even when nothing answers, so repeated attempts alone can carry the clock past a
  // chip's boot time.
  now_us += kTransferUs;
  auto it = address_of_fd_.find(fd);
  if (it == address_of_fd_.end()) return nullptr;
  for (auto& chip : chips_) {
    if (chip->answers(it->second, now_us)) return chip.get();
  }
  return nullptr;
}

int Bus::read8(int fd, int index) {
  Vl53l0x* chip = chipBehind(fd);
  if (chip == nullptr) return -1;
  const int page = chip->page();
  const int value = chip->read8(index & 0xFF);
  log.push_back({chip->address, false, 8, page, index & 0xFF, value});
  return value;
}

int Bus::write8(int fd, int index, int value) {
  Vl53l0x* chip = chipBehind(fd);
  if (chip == nullptr) return -1;
  // Logged before the write is applied, so an address or page change is recorded under the old
  // address and page.
  log.push_back({chip->address, true, 8, chip->page(), index & 0xFF, value & 0xFF});
  chip->write8(index & 0xFF, value & 0xFF);
  return 0;
}

// SMBus words: the low byte belongs to `index`, the high byte to the next register.
int Bus::read16(int fd, int index) {
  Vl53l0x* chip = chipBehind(fd);
  if (chip == nullptr) return -1;
  const int page = chip->page();
  // The chip stores its high byte first, so the word comes out swapped: a range of 300 reads as
  // 0x2C01.
  const int word = chip->read8(index & 0xFF) | (chip->read8((index + 1) & 0xFF) << 8);
  log.push_back({chip->address, false, 16, page, index & 0xFF, word});
  return word;
}

int Bus::write16(int fd, int index, int value) {
  Vl53l0x* chip = chipBehind(fd);
  if (chip == nullptr) return -1;
  log.push_back({chip->address, true, 16, chip->page(), index & 0xFF, value & 0xFFFF});
  chip->write8(index & 0xFF, value & 0xFF);
  chip->write8((index + 1) & 0xFF, (value >> 8) & 0xFF);
  return 0;
}

int Bus::reads(int page, int index) const {
  int n = 0;
  // A 16-bit read counts under its starting register, not under the second one it covers.
  for (const Access& a : log) n += (!a.write && a.page == page && a.reg == index) ? 1 : 0;
  return n;
}

}  // namespace fake

// ---- The wiringPi I2C calls and the sleep, as the driver sees them ----------------------

int wiringPiI2CSetup(int devId) {
  return fake::g_bus->setup(devId);
}
int wiringPiI2CReadReg8(int fd, int reg) {
  return fake::g_bus->read8(fd, reg);
}
int wiringPiI2CWriteReg8(int fd, int reg, int data) {
  return fake::g_bus->write8(fd, reg, data);
}
int wiringPiI2CReadReg16(int fd, int reg) {
  return fake::g_bus->read16(fd, reg);
}
int wiringPiI2CWriteReg16(int fd, int reg, int data) {
  return fake::g_bus->write16(fd, reg, data);
}

void clockSleepUs(int64_t us) {
  if (us <= 0) return;
  fake::g_bus->now_us += us;
  fake::g_bus->slept_us += us;
}
