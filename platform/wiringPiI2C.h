// The I2C calls of the wiringPi library, as the robot layer uses them. A handle is a file
// descriptor bound to one device address; every call returns -1 on failure.
#pragma once

// Opens the bus for device address `devId`. Returns the handle, or -1 (never ends the process).
int wiringPiI2CSetup(int devId);

int wiringPiI2CRead(int fd);
int wiringPiI2CWrite(int fd, int data);
int wiringPiI2CReadReg8(int fd, int reg);
// SMBus word: the low byte travels first.
int wiringPiI2CReadReg16(int fd, int reg);
int wiringPiI2CWriteReg8(int fd, int reg, int data);
int wiringPiI2CWriteReg16(int fd, int reg, int data);
