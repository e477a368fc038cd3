// Distance-sensor operations on both IO back-ends.
#pragma once

int PSDInit();
// Sensor 1 front, 2 left, 3 right; a distance that grows with free space, -1 on failure.
int PSDGetRaw(int psd);
// The raw reading mapped through the sensor's table.
int PSDGet(int psd);
