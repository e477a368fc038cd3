// The process seam: the robot layer starts a shell command (the serial link's usbSearch)
// only through here. On the robot these are popen and pclose; the simulator runs the same
// command and charges its simulated clock what starting one costs on the robot, so a loop
// that runs the tool again and again still moves time.
#pragma once

#include <cstdio>

// Starts `command` through the shell with its standard output to read, as popen(command, "r").
FILE* processOpen(const char* command);

// Waits for the command to end and closes its pipe, as pclose.
int processClose(FILE* pipe);
