// IO back-end selection and the IO board's version.
#pragma once

extern int OSInitialised;
extern int OSVersionNUM;
// Why the I2C probe failed (its errno), when it did; 0 otherwise.
extern int OSProbeError;

// 7 (IO board on the serial line) or 8 (direct-wired); chosen once per process.
int OSVersionIO(char* text);
int OSVersionIO7(char* text);
int OSVersion(char* text);
