// Motor and encoder operations on both IO back-ends: the IO board's binary commands on
// serial interface 1 (IO version 7), or forwarded to the direct-wired operations (IO
// version 8). On IO version 7 each operation holds the tick for its whole board exchange.
#pragma once

#include "robot/hdt.h"

extern int MOTORInitialised;
extern HDTDevice* MOTORFirst;
// Board count of encoders 1..4 at their last ENCODERReset, as signed 16-bit values.
extern int ENCODERBaseVal[4];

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

// The board's own count of an encoder, a bare exchange for the control period: on failure
// (result 1) it reports nothing and touches no module flag.
int ENCODERBoardCount(int encoder, int& count);

// Reads of a reply's opening '>' before it counts as lost: 1000, up to 500 s when the board
// has gone quiet. The bring-up check lowers it, as it lowers the ready probe's tries.
extern int BOARDReplyReads;

// Reads a board reply after a command: bytes up to an opening '>' (BOARDReplyReads), then
// up to 10 characters up to the closing '>'. Fills `value` (room for 11) and `length`, sets
// `closed` when the closing '>' came. 1 when no opening '>' came.
int BOARDReadReply(char* value, int& length, bool& closed);

// Whether a closed reply value reads as one decimal number and nothing else (leading white
// space and a sign allowed, as strtol reads it): a garbled byte, a blank from a time-out
// after the digits or a missing closing '>' must not pass for a reading.
bool BOARDDecimalValue(const char* value, int length, bool closed);
