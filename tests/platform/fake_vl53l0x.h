// A scripted VL53L0X behind test-local fakes of the wiringPi I2C calls and of clockSleepUs,
// for driving the time-of-flight driver without a chip. Time is the fake's own.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace fake {

struct Access {
  int address;  // the chip's address when it was reached
  bool write;
  int width;  // 8 or 16 bits
  int page;
  int reg;
  int value;  // as passed or returned by the wiringPi call
};

class Vl53l0x {
 public:
  explicit Vl53l0x(uint8_t stop_variable);

  // Script.
  int address = 0x29;
  bool powered = true;
  int64_t booted_at_us = 0;         // NACKs before this fake time
  int start_taken_after_reads = 1;  // reads of register 0 before it clears bit 0; -1 never
  int ready_after_reads = 2;        // reads of register 0x13 before a result; -1 never
  bool spad_info_ready = true;
  int range_mm = 0;

  // The chip's register file, page by page (register 0xFF is the page select).
  uint8_t& reg(int page, int index) { return pages_[page][static_cast<std::size_t>(index)]; }
  // A 16-bit register as the chip holds it, high byte at the lower index.
  int bigEndian(int page, int index) { return (reg(page, index) << 8) | reg(page, index + 1); }

  bool answers(int at_address, int64_t now_us) const {
    return powered && address == at_address && now_us >= booted_at_us;
  }
  int read8(int index);
  void write8(int index, int value);
  int page() const { return page_; }

 private:
  std::map<int, std::array<uint8_t, 256>> pages_;
  int page_ = 0;
  bool measuring_ = false;
  int start_reads_left_ = 0;
  int ready_reads_left_ = 0;
};

class Bus {
 public:
  Bus();
  ~Bus();

  Vl53l0x& addChip(uint8_t stop_variable);

  int64_t now_us = 0;
  int64_t slept_us = 0;
  std::vector<Access> log;
  static constexpr int64_t kTransferUs = 300;

  // The fakes of the wiringPi calls.
  int setup(int address);
  int read8(int fd, int index);
  int write8(int fd, int index, int value);
  int read16(int fd, int index);
  int write16(int fd, int index, int value);

  int reads(int page, int index) const;  // logged reads of one register

 private:
  Vl53l0x* chipBehind(int fd);
  std::vector<std::unique_ptr<Vl53l0x>> chips_;
  std::map<int, int> address_of_fd_;
  int next_fd_ = 3;
};

}  // namespace fake
