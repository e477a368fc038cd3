// The 1 ms timer service, its periodic functions and the busy-wait delay.
#pragma once

// Busy-waits n x 40000 rounds.
int OSWait(int n);
