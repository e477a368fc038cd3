// Map growth and depth-first exploration.
#pragma once

// Records what was seen on side dir of cell (x, y): open nonzero, or a wall. An open side on
// the map's edge grows the map by a row or a column toward it.
void maze_entry(int x, int y, int dir, int open);

// Walks every cell reachable from the robot's cell and comes back to it.
void explore();

// True when every neighbour of the robot's cell is off the map, walled or visited.
bool check_mark();

// True when the neighbour of (x, y) toward dir is on the map and not visited.
bool unmarked(int x, int y, int dir);
