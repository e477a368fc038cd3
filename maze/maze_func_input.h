// Asking for the target cell and reading it from the console.
#pragma once

#include <cstdio>

// Prints the question for the target and a line end.
void ask_target();

// Reads two integers, separated by any white space, into target_x and target_y, until they
// name a cell of the size_x x size_y map. A refused line (a word that is not an integer, or
// a cell off the map) is dropped whole and gets one line on standard error naming the
// ranges, and the question again. A stop signal is taken while reading, as at every other
// wait. Returns false at the end of input before a valid target.
bool read_target(std::FILE* in, int size_x, int size_y);
