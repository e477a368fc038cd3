/*
 * Models the port expander's pins as the AND of the latch, the outside levels and the lines not
 * forced low.
 */
#include "sim/devices/pcf8574.h"

namespace sim {

uint8_t Pcf8574::levels(int64_t t_ns) const {
  uint8_t outside = source_ ? source_(t_ns) : 0xFF;
  // Any side can pull a pin low: latch 0xFF, outside 0xF0 and mask 0x10 give 0xE0.
  return static_cast<uint8_t>(latch_ & outside & ~pulled_low_);
}

bool Pcf8574::answers(uint8_t address, int64_t) const {
  return answering_ && address == address_;
}

bool Pcf8574::receive(std::span<const uint8_t> bytes, int64_t t_ns) {
  // Each byte replaces the whole latch in turn.
  for (uint8_t b : bytes) {
    latch_ = b;
    if (listener_) listener_(levels(t_ns), t_ns);
  }
  return true;
}

bool Pcf8574::transmit(std::span<uint8_t> bytes, int64_t t_ns) {
  for (uint8_t& b : bytes) b = levels(t_ns);
  return true;
}

}  // namespace sim
