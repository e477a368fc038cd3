/*
 * Models the chip as a register file with side effects, behind a bus with a simulated clock. A
 * wiringPi call goes to the current Bus, which charges one transfer of time, finds the chip
 * acknowledging the descriptor's address, hands it the bytes and logs the access. The chip has no
 * timer: every transaction first brings a measurement up to the bus time, and a memory fetch
 * completes when its strobe is polled. A Bus must be alive before the driver makes a call, because
 * the fakes use the current pointer directly.
 */
#include "documented_vl53l0x.h"

#include "platform/clock.h"
#include "platform/wiringPiI2C.h"

namespace documented {

namespace {

Bus* current = nullptr;  // the bus the wiringPi fakes reach

constexpr int kPageSelect = 0xFF;
constexpr int kPrivateAccess = 0x80;  // one register whatever page is selected
constexpr int kSysrangeStart = 0x00;
constexpr int kSequenceConfig = 0x01;
constexpr int kInterruptClear = 0x0B;
constexpr int kInterruptStatus = 0x13;
constexpr int kRangeStatus = 0x14;
constexpr int kRange = 0x1E;
constexpr int kAddress = 0x8A;
constexpr int kStopVariable = 0x91;  // page 1
constexpr int kMemoryStrobe = 0x83;  // page 7; bit 2 of page-6 0x83 opens the memory
constexpr int kMemoryEnable = 0x81;  // page 7
constexpr int kMemorySelect = 0x94;  // page 7
constexpr int kMemoryData = 0x90;    // page 7, four bytes
constexpr int kReferenceSpads = 0xB0;
constexpr uint8_t kSpadInformationWord = 0x6B;

constexpr uint8_t kNewSampleReady = 0x04;
constexpr uint8_t kRangeValid = 11;
constexpr uint8_t kVhvStart = 0x40;
constexpr uint8_t kPhaseSequence = 0x02;
constexpr uint8_t kVhvSequence = 0x01;

// How long the chip takes, in microseconds.
constexpr int64_t kStartTakenUs = 100;
constexpr int64_t kCalibrationUs = 1000;
constexpr int64_t kRangingUs = 30000;
constexpr int64_t kMemoryFetchUs = 500;

}  // namespace

// Registers not set here read 0, since a page is created zero-filled on first use.
Vl53l0x::Vl53l0x(const Factory& factory) : factory_(factory) {
  at(0, 0xC0) = 0xEE;
  at(0, 0xC1) = 0xAA;
  at(0, 0xC2) = 0x10;
  at(0, kAddress) = 0x29;
  at(0, 0x51) = 0x00;
  at(0, 0x52) = 0x99;
  at(0, 0x84) = 0x11;
  for (int i = 0; i < 6; ++i) at(0, kReferenceSpads + i) = factory.good_spads[i];
}

// Looks a page up without creating it, so a test may inspect one nobody wrote and get 0. index
// must lie in 0..255.
uint8_t Vl53l0x::reg(int page, int index) const {
  if (index == kPageSelect) return static_cast<uint8_t>(page_);
  const auto it = pages_.find(index == kPrivateAccess ? 0 : page);
  return it == pages_.end() ? 0 : it->second[static_cast<size_t>(index)];
}

bool Vl53l0x::acknowledges(int address, int64_t now_us) const {
  return powered && now_us >= boots_at_us && address == address_;
}

// A result already due is posted before the bytes take effect, so an interrupt clear also clears
// that result. The index wraps from 0xFF to 0x00.
void Vl53l0x::write(int index, const std::vector<uint8_t>& bytes, int64_t now_us) {
  catchUp(now_us);
  for (uint8_t b : bytes) writeRegister(index++ & 0xFF, b, now_us);
}

std::vector<uint8_t> Vl53l0x::read(int index, size_t count, int64_t now_us) {
  catchUp(now_us);
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < count; ++i) bytes.push_back(readRegister(index++ & 0xFF, now_us));
  return bytes;
}

bool Vl53l0x::memoryOpen() const {
  return (reg(6, kMemoryStrobe) & 0x04) != 0 && reg(7, kMemoryEnable) == 0x01 &&
         reg(0, kPrivateAccess) == 0x01;
}

void Vl53l0x::writeRegister(int index, uint8_t value, int64_t now_us) {
  if (index == kPageSelect) {
    page_ = value;
    return;
  }
  if (index == kPrivateAccess) {
    at(0, kPrivateAccess) = value;
    return;
  }
  if (page_ == 7 && index == kMemoryStrobe) {
    // The memory is checked only as the strobe starts; if closed, the fetch stays None and each
    // poll reads 0.
    if (value == 0x00) {
      fetch_ = memoryOpen() && memory_answers ? Fetch::Running : Fetch::None;
      fetch_done_us_ = now_us + kMemoryFetchUs;
    } else if (value == 0x01) {
      fetch_ = Fetch::None;  // the fetched word stays in 0x90..0x93
    }
    return;
  }
  // Stored on whichever page is selected, but only page 0 has side effects: 0x00 written on page 1
  // starts nothing.
  at(page_, index) = value;
  if (page_ != 0) return;
  if (index == kAddress) {
    address_ = value & 0x7F;
  } else if (index == kInterruptClear && (value & 0x01) != 0) {
    at(0, kInterruptStatus) = 0;
  } else if (index == kSysrangeStart && reg(0, kPrivateAccess) == 0) {
    start(value, now_us);
  }
}

uint8_t Vl53l0x::readRegister(int index, int64_t now_us) {
  if (index == kPageSelect || index == kPrivateAccess) return reg(page_, index);
  if (page_ == 7 && index == kMemoryStrobe) {
    // The word lands in 0x90..0x93 on the first poll at least 500 us after the strobe; without a
    // poll those registers keep their old bytes.
    if (fetch_ == Fetch::Running && now_us >= fetch_done_us_) {
      // The default factory values, aperture and 5 SPADs, give 0x80 | 0x05 = 0x85.
      const uint8_t info =
          static_cast<uint8_t>((factory_.aperture ? 0x80 : 0x00) | (factory_.spad_count & 0x7F));
      const bool spads = reg(7, kMemorySelect) == kSpadInformationWord;
      const uint8_t word[4] = {0x2D, 0x4C, info, 0x07};
      for (int i = 0; i < 4; ++i) at(7, kMemoryData + i) = spads ? word[i] : 0x00;
      fetch_ = Fetch::Arrived;
    }
    return fetch_ == Fetch::Arrived ? 0x01 : 0x00;
  }
  // A value written here shows in reg(1, 0x91), but a bus read gives the factory value or 0.
  if (page_ == 1 && index == kStopVariable) {
    return reg(0, kPrivateAccess) == 0x01 ? factory_.stop_variable : 0x00;
  }
  return reg(page_, index);
}

void Vl53l0x::start(uint8_t value, int64_t now_us) {
  if ((value & 0x01) == 0) {
    measuring_ = false;
    return;
  }
  const uint8_t sequence = reg(0, kSequenceConfig);
  // Value 0x41 calibrates whatever the sequence; 0x01 does so only with a sequence of exactly 0x01
  // or 0x02, so 0x01 with 0x03 counts as a ranging.
  calibrating_ = (value & kVhvStart) != 0 || sequence == kVhvSequence || sequence == kPhaseSequence;
  if (!calibrating_) ++rangings_;
  measuring_ = true;
  taken_at_us_ = now_us + kStartTakenUs;
  done_at_us_ = now_us + (calibrating_ ? kCalibrationUs : kRangingUs);
}

// For a ranging started at t, bit 0 clears from t + 100 us and the result is posted from t + 30000
// us, both at the next transaction. A start that is not taken also holds back the result.
void Vl53l0x::catchUp(int64_t now_us) {
  if (!measuring_) return;
  const bool taken = start_taken && now_us >= taken_at_us_;
  if (taken) at(0, kSysrangeStart) &= 0xFE;
  if (!taken || !result_comes || now_us < done_at_us_) return;
  measuring_ = false;
  at(0, kInterruptStatus) = kNewSampleReady;
  if (calibrating_) return;
  at(0, kRangeStatus) = static_cast<uint8_t>((kRangeValid << 3) | 0x01);
  // The distance is read as the ranging ends, not as it starts; 300 mm is 0x012C, stored as 0x01
  // then 0x2C.
  at(0, kRange) = static_cast<uint8_t>(range_mm >> 8);
  at(0, kRange + 1) = static_cast<uint8_t>(range_mm & 0xFF);
}

Bus::Bus() {
  current = this;
}

Bus::~Bus() {
  current = nullptr;
}

Vl53l0x& Bus::addChip(const Factory& factory) {
  // Chips are held by pointer, so returned references stay valid as more are added.
  chips_.push_back(std::make_unique<Vl53l0x>(factory));
  return *chips_.back();
}

// Does not touch the bus: an address with no chip still gets a descriptor, and the first transfer
// fails.
int Bus::setup(int address) {
  if (address < 0 || address > 0x7F) return -1;
  address_of_[next_fd_] = address;
  return next_fd_++;
}

// A descriptor is tied to an address, not to a chip, so one opened at 0x29 no longer reaches a
// chip moved to 0x30. Time passes even when nobody answers, so a chip can finish booting while it
// is polled.
Vl53l0x* Bus::answering(int fd) {
  now_us += kTransferUs;
  const auto it = address_of_.find(fd);
  if (it == address_of_.end()) return nullptr;
  for (const auto& chip : chips_) {
    if (chip->acknowledges(it->second, now_us)) return chip.get();
  }
  return nullptr;
}

int Bus::read8(int fd, int index) {
  Vl53l0x* chip = answering(fd);
  if (chip == nullptr) return -1;
  const int page = chip->page();
  const int value = chip->read(index & 0xFF, 1, now_us)[0];
  log.push_back({chip->address(), false, 8, page, index & 0xFF, value});
  return value;
}

int Bus::write8(int fd, int index, int value) {
  Vl53l0x* chip = answering(fd);
  if (chip == nullptr) return -1;
  // Logged before the write, which may change the page or address: a move from 0x29 to 0x30 is
  // logged under 0x29.
  log.push_back({chip->address(), true, 8, chip->page(), index & 0xFF, value & 0xFF});
  chip->write(index & 0xFF, {static_cast<uint8_t>(value)}, now_us);
  return 0;
}

// An SMBus word moves its low byte first: the byte at `index` is the word's low byte.
int Bus::read16(int fd, int index) {
  Vl53l0x* chip = answering(fd);
  if (chip == nullptr) return -1;
  const int page = chip->page();
  const std::vector<uint8_t> bytes = chip->read(index & 0xFF, 2, now_us);
  // For 300 mm the chip sends 0x01, 0x2C and the call returns 0x2C01, so a caller has to swap the
  // bytes.
  const int word = bytes[0] | (bytes[1] << 8);
  log.push_back({chip->address(), false, 16, page, index & 0xFF, word});
  return word;
}

int Bus::write16(int fd, int index, int value) {
  Vl53l0x* chip = answering(fd);
  if (chip == nullptr) return -1;
  log.push_back({chip->address(), true, 16, chip->page(), index & 0xFF, value & 0xFFFF});
  chip->write(index & 0xFF,
              {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF)},
              now_us);
  return 0;
}

void Bus::sleep(int64_t us) {
  if (us <= 0) return;
  now_us += us;
  slept_us += us;
}

// A 16-bit read counts once, under its first index.
int Bus::reads(int page, int index) const {
  int n = 0;
  for (const Access& a : log) n += (!a.write && a.page == page && a.reg == index) ? 1 : 0;
  return n;
}

}  // namespace documented

// ---- The wiringPi I2C calls and the sleep, as the driver sees them ----------------------

int wiringPiI2CSetup(int devId) {
  return documented::current->setup(devId);
}
int wiringPiI2CReadReg8(int fd, int reg) {
  return documented::current->read8(fd, reg);
}
int wiringPiI2CWriteReg8(int fd, int reg, int data) {
  return documented::current->write8(fd, reg, data);
}
int wiringPiI2CReadReg16(int fd, int reg) {
  return documented::current->read16(fd, reg);
}
int wiringPiI2CWriteReg16(int fd, int reg, int data) {
  return documented::current->write16(fd, reg, data);
}
// Only the simulated clock moves; the test thread does not wait.
void clockSleepUs(int64_t us) {
  documented::current->sleep(us);
}
