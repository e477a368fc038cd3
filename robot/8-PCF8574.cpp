// PCF8574 port expanders: one plain byte transfer per operation (two for a pin write).
// Nothing is checked: a failed read comes back as -1, whose low byte reads all pins high.
#include "robot/8-PCF8574.h"

#include "platform/wiringPiI2C.h"

namespace {

// The bit a pin selects; pins outside 0..7 select none.
int pinMask(int pin) {
  return pin >= 0 && pin < 8 ? 1 << pin : 0;
}

}  // namespace

int PCFInit(int address) {
  return wiringPiI2CSetup(address);
}

int PCFGetPort(int handle) {
  return wiringPiI2CRead(handle) & 0xFF;
}

int PCFGetPin(int handle, int pin) {
  return (PCFGetPort(handle) & pinMask(pin)) != 0 ? 1 : 0;
}

void PCFSetPort(int handle, int value) {
  wiringPiI2CWrite(handle, value & 0xFF);
}

void PCFSetPin(int handle, int pin, int value) {
  // The other pins are written back as they read, not as last written: a released pin held
  // low from outside becomes actively driven low.
  const int present = PCFGetPort(handle);
  const int updated = present ^ ((-value ^ present) & pinMask(pin));
  PCFSetPort(handle, updated & 0xFF);
}
