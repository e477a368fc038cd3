// Ending the run early when a move cannot finish or no target arrives.
#pragma once

// Stops both motors, lets them settle, prints the formatted reason on standard error, then
// what is missing of the robot when anything is, and ends the process with status.
[[noreturn]] void halt_run(int status, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
