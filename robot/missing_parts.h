// The short account of what is missing of the robot, for a program that gives up: no I2C
// bus and no IO board on the serial line (the robot not reached at all), motor outputs that
// could not be created, no description file. Read from what the layer met on its way, so
// it costs no device traffic while the robot is all there.
#pragma once

// Prints the account on standard error, a line a missing part and one pointing to
// robot-check; nothing when nothing is missing. Returns the number of parts missing.
int MISSINGReport();
