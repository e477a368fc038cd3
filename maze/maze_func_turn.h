// Turns on the spot, counted on the right wheel's encoder.
#pragma once

// turn: -1 quarter clockwise, 1 quarter counter-clockwise, 2 half turn clockwise. Any other
// code prints "errer" and does not move. Every call clears the PID terms.
void BOTturn(int turn);
