// A fake I2C bus behind the wiringPiI2C calls, with tiny models of the robot's devices: the
// PCF8574 expanders, the counter board behind 0x21/0x27 and VL53L0X chips whose shutdown
// lines hang on the expander at 0x20. Every transfer is logged.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace fake {

enum class Op { Read, Write, ReadReg8, WriteReg8, ReadReg16, WriteReg16 };

struct Transfer {
  int address;
  Op op;
  int reg;
  int value;  // written value, or the value read (-1 on failure)
  bool operator==(const Transfer&) const = default;
};

struct CounterBoard {
  uint16_t count_a = 0;  // pulses since the last clear, whatever the direction
  uint16_t count_b = 0;
  uint16_t out_a = 0;  // output registers, loaded by the latch pulse
  uint16_t out_b = 0;
  int control = 0xFF;
  int clears = 0;
  void writeControl(int value);
  // The byte on the data bus in the board's own bit order.
  int busByte() const;
};

enum class TofMode { Ranging, NeverStarts, NeverFinishes };

struct TofChip {
  int shutdown_pin = 0;
  int address = 0x29;
  bool awake = false;
  int distance_mm = 500;
  TofMode mode = TofMode::Ranging;
  int inits = 0;
  bool started = false;
};

struct Bus {
  bool present = true;
  std::array<int, 3> expander_latch = {0xFF, 0xFF, 0xFF};  // 0x20, 0x21, 0x27
  CounterBoard counter;
  std::array<TofChip, 4> tof;  // front, left, right, back
  std::vector<Transfer> log;
  std::vector<int> handles;  // handle - 3 -> address
  int collisions = 0;
  bool fail_transfers = false;
  // Time every expander transfer takes, as a slow bus would (taken outside the lock).
  std::atomic<int> transfer_delay_us{0};
  std::recursive_mutex mutex;

  Bus();
  int addressOf(int handle) const;
  // Transfers to one device address since `from`.
  std::vector<Transfer> transfersTo(int address, size_t from = 0) const;
};

Bus& bus();

}  // namespace fake
