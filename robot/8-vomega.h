// The drive controller: odometry pose, speed control and manoeuvres.
#pragma once

int VWGetPosition(int& x, int& y, int& phi);
int VWWait();
