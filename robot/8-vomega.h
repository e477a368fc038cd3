// The drive controller: odometry pose, speed control and manoeuvres. Its control period runs
// every 1000 / F_CONTROL ticks of the timer service and reads the wheel counts, on IO
// version 8 from the counter board, on IO version 7 from the IO board.
#pragma once

#include <atomic>
#include <cstdint>

#include "robot/8-vomega_shared.h"

// Configuration, read from the hardware description file by VWInit.
extern std::atomic<int32_t> F_CONTROL;
extern std::atomic<int32_t> DR_LIMIT;
extern std::atomic<int32_t> DEBUG;
extern std::atomic<int32_t> wheel_dist;
extern std::atomic<int32_t> ticks_l;
extern std::atomic<int32_t> ticks_r;
extern std::atomic<float> tick_ratio;

// Shared between the main flow and the control period. VWActive and the desired wheel
// speeds v_des_L, v_des_R (ticks per period) are in robot/8-vomega_shared.h.
extern std::atomic<int32_t> VWInitialised;
extern std::atomic<int32_t> vw_timer;
extern std::atomic<int32_t> rx;
extern std::atomic<int32_t> ry;
extern std::atomic<int32_t> rphi;
extern std::atomic<int32_t> xset;
extern std::atomic<int32_t> yset;
extern std::atomic<int32_t> phiset;
extern std::atomic<int32_t> set_flag;
extern std::atomic<int32_t> watch_dist;
extern std::atomic<int32_t> watch_angle;
extern std::atomic<int32_t> calc_dist;
extern std::atomic<int32_t> calc_angle;

int VWInit();
// v in mm/s, omega in degrees/s; (0, 0) stops.
int VWSetSpeed(int v, int omega);
int VWGetSpeed(int& v, int& omega);
int VWSetPosition(int x, int y, int phi);
int VWGetPosition(int& x, int& y, int& phi);
// Gains in thousandths.
int VWControl(int p, int i, int d, int x);
int VWControlOff();
int VWStop();
int VWStraight(int dist, int speed);
int VWTurn(int angle, int speed);
int VWCurve(int dist, int angle, int speed);
int VWDrive(int dx, int dy, int speed);
int VWRemain();
int VWDone();
int VWWait();
int VWStalled();
// The control period.
void vw_control();

// The counter board's counts fell from (left, right) to 0 by a clear: a clear is not
// movement, so the controller moves its reference counts with them.
void VWRebaseCounts(int32_t left, int32_t right);
