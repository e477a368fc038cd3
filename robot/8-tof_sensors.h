// The four VL53L0X time-of-flight sensors (IO version 8). All wake at 0x29, so their shutdown
// lines on the expander at 0x20 let them up one at a time, each moving to its own address.
#pragma once

extern int TOFInitialised;
extern int front_tof;
extern int left_tof;
extern int right_tof;
extern int back_tof;

// Brings the sensors up once per process; always 0.
int TOFInit();
// Sensor 1 front, 2 left, 3 right, 4 back: millimetres; 65535 when the measurement did not
// finish, -1 when it did not start or for another number.
int TOFGet(int sensor);
