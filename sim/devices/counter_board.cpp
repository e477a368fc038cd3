#include "sim/devices/counter_board.h"

namespace sim {

using namespace counter_control;

CounterBoard::CounterBoard(const Physics& physics, Pcf8574& control_port, Pcf8574& data_port)
    : physics_(physics) {
  base_[0] = physics_.pulseTotal(Wheel::Left);
  base_[1] = physics_.pulseTotal(Wheel::Right);
  control_port.setPinListener([this](uint8_t levels, int64_t) { controlChanged(levels); });
  data_port.setInputSource([this](int64_t) { return reverseBits(busByte()); });
}

uint16_t CounterBoard::counter(Wheel wheel) const {
  int i = index(wheel);
  if ((control_ & kClearBit) == 0) return 0;  // held clear
  return static_cast<uint16_t>((physics_.pulseTotal(wheel) - base_[i]) & 0xFFFF);
}

void CounterBoard::controlChanged(uint8_t levels) {
  uint8_t falling = control_ & ~levels;
  uint8_t rising = ~control_ & levels;
  if (falling & kLatchBit) {
    output_[0] = counter(Wheel::Left);
    output_[1] = counter(Wheel::Right);
  }
  // Pulses that come while the clear line is held low are lost: count from the release.
  if ((falling | rising) & kClearBit) {
    base_[0] = physics_.pulseTotal(Wheel::Left);
    base_[1] = physics_.pulseTotal(Wheel::Right);
  }
  control_ = levels;
}

uint8_t CounterBoard::busByte() const {
  // Several selects at once fight on the bus; the low bits win, as open collectors would.
  uint8_t bus = 0xFF;
  if ((control_ & kSelectALowBit) == 0) bus &= static_cast<uint8_t>(output_[0] & 0xFF);
  if ((control_ & kSelectAHighBit) == 0) bus &= static_cast<uint8_t>(output_[0] >> 8);
  if ((control_ & kSelectBLowBit) == 0) bus &= static_cast<uint8_t>(output_[1] & 0xFF);
  if ((control_ & kSelectBHighBit) == 0) bus &= static_cast<uint8_t>(output_[1] >> 8);
  return bus;
}

uint8_t CounterBoard::reverseBits(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (b & (1 << i)) r |= static_cast<uint8_t>(0x80 >> i);
  }
  return r;
}

}  // namespace sim
