// Flattening the map into plain int arrays for route planning and printing.
#pragma once

// copy_mark[x * size_y + y] = mark[x][y], for the size_x x size_y cells.
void array_copy_mark(int size_x, int size_y, int* copy_mark);

// copy_wall[(x * (size_y + 1) + y) * 2 + k] = wall[x][y][k], extra row and column included.
void array_copy_wall(int size_x, int size_y, int* copy_wall);

// Sets arr[0] to arr[size - 1] to -1.
void array_negative_one(int size, int* arr);
