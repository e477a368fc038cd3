// Motor and encoder operations on both IO back-ends (the IO board's binary commands, or
// forwarded to the direct-wired operations).
#pragma once

int MOTORInit();
// Motor 1 left, 2 right; percent -100..100, positive forwards, 0 stops.
int MOTORDriveRaw(int motor, int value);
// As MOTORDriveRaw, the speed mapped through the motor's table.
int MOTORDrive(int motor, int speed);
int MOTORSpeed(int motor, int speed);
int MOTORPID(int motor, int p, int i, int d);
int MOTORPIDOff(int motor);
// Count of wheel n since its last reset, signed by its direction; -1 on failure.
int ENCODERRead(int encoder);
int ENCODERReset(int encoder);
