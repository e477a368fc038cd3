// Failure messages that may repeat without end: a device that is away fails every call of a
// polling loop, thousands of times a second. Each text is printed as it stands the first
// time, and again after a second without repeats; repeats closer together are dropped and
// counted, and at most one line a second on standard error says how many were dropped. The
// count still pending when the process ends is said at exit.
#pragma once

#include <cstdio>

// Prints the formatted message on `stream` unless it repeats the same text within a second.
void MSGPrint(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Says every count of dropped repeats still pending; runs at exit as well.
void MSGFlush();
