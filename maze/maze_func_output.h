// Console printing of the flattened grids and the move list. Every line end flushes.
#pragma once

// The cell values row by row, north row first, each value followed by a tab; then an empty line.
void output_arr2D(int size_x, int size_y, const int* arr);

// The wall grid drawn two characters per cell: "|" for a west wall, "_" for a south wall.
void output_arrwall(int size_x, int size_y, const int* arr);

// arr[0] to arr[size - 1], each followed by a space; then an empty line.
void output_arrpath(int size, const int* arr);

// A newline, then a flush, so every report line reaches the console at once.
void line_end();
