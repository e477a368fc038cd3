// The GPIO set-up call of the wiringPi library, as the robot layer uses it.
#pragma once

// Sets up wiringPi pin numbering. Returns 0.
int wiringPiSetup();
