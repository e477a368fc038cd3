// The wheel-counter board: two 16-bit up-counters (A the left wheel, B the right) fed by the
// encoder pulses, output registers loaded by a latch pulse, and an 8-bit output bus showing
// one selected byte. Its active-low control inputs hang on the expander at 0x21; its bus on
// the expander at 0x27 with the bit order reversed.
#pragma once

#include <cstdint>

#include "sim/core/physics.h"
#include "sim/devices/pcf8574.h"

namespace sim {

// The control port's lines, active low.
namespace counter_control {
constexpr uint8_t kIdle = 0xFF;
constexpr uint8_t kLatchBit = 1 << 2;        // written as 0xFB: load the output registers
constexpr uint8_t kClearBit = 1 << 3;        // written as 0xF7: both counters to 0
constexpr uint8_t kSelectALowBit = 1 << 4;   // 0xEF
constexpr uint8_t kSelectAHighBit = 1 << 5;  // 0xDF
constexpr uint8_t kSelectBLowBit = 1 << 6;   // 0xBF
constexpr uint8_t kSelectBHighBit = 1 << 7;  // 0x7F
constexpr uint8_t kLatch = kIdle & ~kLatchBit;
constexpr uint8_t kClear = kIdle & ~kClearBit;
constexpr uint8_t kSelectALow = kIdle & ~kSelectALowBit;
constexpr uint8_t kSelectAHigh = kIdle & ~kSelectAHighBit;
constexpr uint8_t kSelectBLow = kIdle & ~kSelectBLowBit;
constexpr uint8_t kSelectBHigh = kIdle & ~kSelectBHighBit;
}  // namespace counter_control

class CounterBoard {
 public:
  // Wires itself to the two expanders: it listens to the control port's pins and drives the
  // data port's pins.
  CounterBoard(const Physics& physics, Pcf8574& control_port, Pcf8574& data_port);
  CounterBoard(const CounterBoard&) = delete;
  CounterBoard& operator=(const CounterBoard&) = delete;

  // The bit-reversal of the bus wiring, data-port bit 0 carrying bus bit 7.
  static uint8_t reverseBits(uint8_t b);

 private:
  // The live counter of a wheel.
  uint16_t counter(Wheel wheel) const;
  // The byte the board puts on its bus (before the reversed wiring); 0xFF when none is
  // selected, since the expander's weak pull-ups then win.
  uint8_t busByte() const;
  static int index(Wheel wheel) { return wheel == Wheel::Left ? 0 : 1; }
  void controlChanged(uint8_t levels);

  const Physics& physics_;
  uint8_t control_ = counter_control::kIdle;
  uint64_t base_[2] = {0, 0};  // pulse totals at the last clear
  uint16_t output_[2] = {0, 0};
};

}  // namespace sim
