// PCF8574 port expanders on the I2C bus (IO version 8). The expander has no registers: one
// byte written sets all eight pins, one byte read gives their present levels. The callers
// keep the handles; this layer keeps no state.
#pragma once

// Handle of the expander at `address`, or -1 when the bus cannot be opened.
int PCFInit(int address);
// The port's present levels, 0..255 (255 after a failed read).
int PCFGetPort(int handle);
// The level of pin 0..7 (1 after a failed read).
int PCFGetPin(int handle, int pin);
// Writes the low 8 bits of `value` to the port.
void PCFSetPort(int handle, int value);
// Reads the port, changes one pin, writes it back.
void PCFSetPin(int handle, int pin, int value);
