// The maze tests' own oracle for recorded walls: the map the solver should hold, drawn as a
// contest maze ("o---o" post lines, "|" on the cell lines between them, north line first,
// one line for every row even when it is blank). The drawing is read straight into the map's
// storage, wall[x][y][0] the edge drawn below cell (x, y) and wall[x][y][1] the one drawn to
// its left, so the expected walls come from the picture and share no code with the solver.
#pragma once

#include <string>

namespace maze_test {

// How the solver's recorded map (its wall grid) differs from the drawing: one line per
// difference, naming the edge and the drawing's line; empty when they agree. Slots the
// drawing cannot show (the east end of each post line, the row above the top) must hold 0.
std::string recorded_walls_against(const std::string& drawing);

// The cells x0..x1, y0..y1 (x east, y north from the south-west cell) of a drawing.
std::string cropped(const std::string& drawing, int x0, int y0, int x1, int y1);

// The drawing turned clockwise by quarter turns: once brings its west side to the top.
std::string turned_clockwise(const std::string& drawing, int quarter_turns);

}  // namespace maze_test
