// The move list from the start cell to the target, and driving it.
#pragma once

// Walks back from target (i, j), whose distance is len, writing path[0..len-1] so that the
// list read forwards leads from the start cell to the target. len 0 or less does nothing.
void build_path(int i, int j, int len, int* path, const int* map, const int* copy_wall);

// One cell move per entry of path, first entry first.
void drive_path(int len, const int* path);
