// The corrected turn: on the spot, stopped on the grid pose's heading.
#pragma once

// Turns by `quarters` (counter-clockwise positive; -2 is the half turn clockwise) from the
// course to the next one, spinning the wheels at the given commands, and returns at rest
// with the motors stopped and the course moved on.
void spin_turn(int quarters, int left, int right);

// Forgets what the turns learned (for tests).
void spin_forget();
