// The one register model of the VL53L0X kept apart from the simulator's, on purpose, as an
// independent check of our driver: the driver, the simulated chip (sim/devices) and this
// model would otherwise rest on one reading of the chip, and a shared misreading would pass
// everywhere. It is written from what the chip is documented to do, not from the driver:
//   - the I2C interface: 8-bit register indexes that auto-increment, 16-bit values high
//     byte first, the volatile address in 0x8A, no acknowledge until tBOOT after power-up;
//   - the identity registers 0xC0..0xC2 and the factory map of good reference SPADs as the
//     reset value of 0xB0..0xB5;
//   - the non-volatile memory behind page 7: a word is selected in 0x94 and fetched by a
//     strobe (0x83 written 0, read non-zero when the word has arrived in 0x90..0x93, ended
//     by writing 1); the fetch runs only with the memory opened (bit 2 of page-6 0x83,
//     page-7 0x81 at 1, 0x80 at 1), otherwise the strobe never completes. Word 0x6B holds
//     the reference-SPAD information in its third byte (0x92): bit 7 aperture, bits 6..0
//     the count;
//   - the stop variable, readable in page-1 0x91 inside the private access (0x80 at 1);
//   - SYSRANGE_START (0x00): a ranging or reference-calibration start while page 0 is
//     selected and the private access is closed; bit 0 reads 1 until the start is taken; a
//     result raises the interrupt status (0x13), which 0x0B clears.
// Behind test-local fakes of the wiringPi I2C calls and of clockSleepUs; time is the bus's
// own, moved by every transfer and every sleep.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace documented {

// What the factory wrote into one chip.
struct Factory {
  uint8_t stop_variable = 0x3C;
  int spad_count = 5;
  bool aperture = true;
  std::array<uint8_t, 6> good_spads{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
};

class Vl53l0x {
 public:
  explicit Vl53l0x(const Factory& factory);

  // ---- What a test arranges
  bool powered = true;         // XSHUT high
  int64_t boots_at_us = 0;     // no acknowledge before this
  bool start_taken = true;     // false: bit 0 of SYSRANGE_START never clears
  bool result_comes = true;    // false: no measurement ever finishes
  bool memory_answers = true;  // false: a strobe never completes
  int range_mm = 0;

  // ---- What a test reads: the register file, page by page
  uint8_t reg(int page, int index) const;
  int bigEndian(int page, int index) const {
    return (reg(page, index) << 8) | reg(page, index + 1);
  }
  int page() const { return page_; }
  int address() const { return address_; }
  int rangingsStarted() const { return rangings_; }

  // ---- The I2C side
  bool acknowledges(int address, int64_t now_us) const;
  // A transaction: the register index, then bytes written or read, auto-incrementing.
  void write(int index, const std::vector<uint8_t>& bytes, int64_t now_us);
  std::vector<uint8_t> read(int index, size_t count, int64_t now_us);

 private:
  enum class Fetch { None, Running, Arrived };
  void writeRegister(int index, uint8_t value, int64_t now_us);
  uint8_t readRegister(int index, int64_t now_us);
  void start(uint8_t value, int64_t now_us);
  void catchUp(int64_t now_us);
  bool memoryOpen() const;
  uint8_t& at(int page, int index) { return pages_[page][static_cast<size_t>(index)]; }

  const Factory factory_;
  std::map<int, std::array<uint8_t, 256>> pages_;
  int page_ = 0;
  int address_ = 0x29;

  Fetch fetch_ = Fetch::None;
  int64_t fetch_done_us_ = 0;

  bool measuring_ = false;
  bool calibrating_ = false;
  int64_t taken_at_us_ = 0;
  int64_t done_at_us_ = 0;
  int rangings_ = 0;
};

// One wiringPi call as the chip saw it.
struct Access {
  int address;
  bool write;
  int width;  // 8 or 16
  int page;
  int reg;
  int value;  // as passed to the call or returned by it
};

// The bus the wiringPi fakes reach, one a test.
class Bus {
 public:
  Bus();
  ~Bus();
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;

  Vl53l0x& addChip(const Factory& factory = {});

  int64_t now_us = 0;
  int64_t slept_us = 0;
  std::vector<Access> log;
  static constexpr int64_t kTransferUs = 300;

  int setup(int address);
  int read8(int fd, int index);
  int write8(int fd, int index, int value);
  int read16(int fd, int index);
  int write16(int fd, int index, int value);
  void sleep(int64_t us);

  // Logged reads of one register.
  int reads(int page, int index) const;

 private:
  Vl53l0x* answering(int fd);

  std::vector<std::unique_ptr<Vl53l0x>> chips_;
  std::map<int, int> address_of_;
  int next_fd_ = 3;
};

}  // namespace documented
