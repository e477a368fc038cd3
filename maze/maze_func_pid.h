// Wall-following straight drive of about one cell.
#pragma once

// Drives forward until the odometry has moved DIST_move or a wall is close ahead, steering
// on the side readings. Returns with the motors still running.
void PIDStraight();

// One controller step on the current err; sets both motors.
void PID_AL();

// Clamps err_sum to -eI_max..eI_max.
void eI_xianfu();

// Clamps Kpid_speed to -speed_xianfu..speed_xianfu.
void pid_speed_xianfu();
