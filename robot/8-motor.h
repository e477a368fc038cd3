// PWM motors and the wheel-counter board (IO version 8). Motor A (1, left) runs on wiringPi
// pins 1 (forwards) and 2 (backwards), motor B (2, right) on pins 4 and 3. The counter board
// sits behind two expanders: its data port at 0x27 (bits reversed) and its active-low control
// port at 0x21.
#pragma once

#include <atomic>
#include <cstdint>

// Expander handles of the counter board; -1 until ENCODERInit8.
extern std::atomic<int> ENC_DATA_FD;
extern std::atomic<int> ENC_CONTROL_FD;
// Signed wheel counts as of the last counter read (written by the control period).
extern std::atomic<int32_t> Acurrent;
extern std::atomic<int32_t> Bcurrent;

// PWM outputs MOTORInit8 could not create (no GPIO chip, a line held elsewhere); 0 to 4.
extern int MOTORPwmMissing;

int MOTORInit8();
// Motor 1 or 2, percent (clamped to -100..100), negative backwards. 1 for another motor.
int MOTORDrive8(int motor, int speed);
int MOTORSetASpeed8(int speed);
int MOTORSetBSpeed8(int speed);
int MOTORSetSpeed8(int speed_a, int speed_b);
int MOTORStop8();

void ENCODERInit8();
void ENCODERClear8();
// Latch pulse: both output registers take the counters' values.
void ENCODERUpdate8();
// Byte selects: put one byte of the output registers on the data bus.
void GAU();
void GAL();
void GBU();
void GBL();
// Latched raw counts, 0..65535.
int ENCODERGetA8();
int ENCODERGetB8();
// The control period's counter read: signed counts by the wheels' directions.
void ENCODERglobal8(int& left, int& right);
// 1 gives Acurrent, any other number Bcurrent; starts the drive controller.
int ENCODERRead8(int encoder);

// The drive controller above this back-end keeps the counts up to date, from its control
// period, so the first count read starts it; and a clear of the counts is no movement, so
// each clear hands it the counts it dropped. It registers both here when the program
// starts. Always true, so a registration can initialise a constant.
using ENCODERStart = int (*)();
using ENCODERRebase = void (*)(int32_t left, int32_t right);
bool ENCODERSetKeeper(ENCODERStart start, ENCODERRebase rebase);
