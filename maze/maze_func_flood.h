// Flood fill of the distance map from the start cell.
#pragma once

// map holds -1 everywhere on entry. Labels the start cell 0 and every cell reached with its
// distance in cell moves, stopping after the pass in which the target gets its value.
void flood(int* map, const int* copy_wall);
