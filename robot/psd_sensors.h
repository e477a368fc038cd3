// Distance-sensor operations on both IO back-ends: the IO board's sensor command (IO
// version 7) or the time-of-flight sensors (IO version 8).
#pragma once

#include "robot/hdt.h"

extern int PSDInitialised;
extern HDTDevice* PSDFirst;

int PSDInit();
// Sensor 1 front, 2 left, 3 right; a distance that grows with free space, -1 on failure.
int PSDGetRaw(int psd);
// The raw reading mapped through the sensor's table.
int PSDGet(int psd);
