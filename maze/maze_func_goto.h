// One cell move in a maze direction.
#pragma once

// Turns toward dir (any integer from -4 up), drives one cell, stops, and moves the robot's
// cell and heading one step toward dir.
void go_to(int dir);

// rob_x = x - 1 toward the west, x + 1 toward the east; other directions change nothing.
void xneighbor(int x, int dir);

// rob_y = y + 1 toward the north, y - 1 toward the south; other directions change nothing.
void yneighbor(int y, int dir);
