// Motor and encoder operations on both IO back-ends (the IO board's binary commands, or
// forwarded to the direct-wired operations).
#pragma once

// Motor 1 left, 2 right; percent -100..100, positive forwards, 0 stops.
int MOTORDriveRaw(int motor, int value);
// Count of wheel n since its last reset, signed by its direction; -1 on failure.
int ENCODERRead(int encoder);
int ENCODERReset(int encoder);
