// The PCF8574 8-bit port expander: no registers, one byte written sets the output latch, one
// byte read gives the present pin levels. Its pins are quasi-bidirectional: a 0 in the
// latch drives the pin low, a 1 only pulls it weakly high, so it reads whatever drives it.
#pragma once

#include <cstdint>
#include <functional>

#include "sim/devices/back_doors.h"
#include "sim/devices/i2c_device.h"

namespace sim {

class Pcf8574 : public I2cDevice, public ExpanderBackDoor {
 public:
  // The levels something outside drives onto the pins at a time (1 = not pulled low).
  using InputSource = std::function<uint8_t(int64_t t_ns)>;
  // Told the pin levels after every byte written.
  using PinListener = std::function<void(uint8_t levels, int64_t t_ns)>;

  explicit Pcf8574(uint8_t address) : address_(address) {}

  uint8_t latch() const { return latch_; }
  uint8_t levels(int64_t t_ns) const;

  // What the pins are wired to, set once when the machine is put together.
  void setInputSource(InputSource source) { source_ = std::move(source); }
  void setPinListener(PinListener listener) { listener_ = std::move(listener); }

  // ExpanderBackDoor
  void setPulledLow(uint8_t mask) override { pulled_low_ = mask; }
  void setAnswering(bool on) override { answering_ = on; }

  // I2cDevice
  bool answers(uint8_t address, int64_t t_ns) const override;
  bool receive(std::span<const uint8_t> bytes, int64_t t_ns) override;
  bool transmit(std::span<uint8_t> bytes, int64_t t_ns) override;

 private:
  // ---- Configuration and wiring
  const uint8_t address_;
  InputSource source_;
  PinListener listener_;

  // ---- State
  uint8_t latch_ = 0xFF;  // power-on: every pin released
  uint8_t pulled_low_ = 0;
  bool answering_ = true;
};

}  // namespace sim
