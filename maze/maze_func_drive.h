// The corrected straight drive: one cell along the course, to the next cell's centre as the
// grid pose places it.
#pragma once

// Drives from wherever the robot stands in its cell to the centre of the next one along the
// course, holding a heading that brings it onto the centre line, and returns at rest with
// the motors stopped. False when the front sensor gave no reading in the whole drive.
bool drive_cell();

// Forgets what the drive learned (for tests).
void drive_forget();
