// Our VL53L0X time-of-flight driver, written over the wiringPi I2C calls.
#pragma once

// Opens a handle for `address` and initialises the chip (long range when `longRange` is
// non-zero). Returns the handle; whether the initialisation succeeded is not reported.
int tofInit(int address, int longRange);

// Moves the chip behind `handle` to `newAddress` and returns a handle for the new address.
int tofChangeAddress(int handle, int newAddress);

// One single-shot range in millimetres; -1 when the chip does not take the start,
// 65535 when the result does not come in time.
int tofReadDistance(int handle);
