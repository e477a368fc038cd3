// The robot display. Where no display is present (always, on this system) the formatted
// text goes to standard output.
#pragma once

int LCDPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
