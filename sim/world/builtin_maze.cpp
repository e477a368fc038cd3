/*
 * Holds the default maze as a drawing and parses it on each call, so it passes through the same
 * text parser as other drawings, and one that does not parse ends the process.
 */
#include "sim/world/builtin_maze.h"

#include <utility>

#include "sim/world/broken_invariant.h"
#include "sim/world/maze_files.h"

namespace sim {

// A cell is four characters wide and two lines high, so 25 columns by 13 lines make 6 x 6 cells.
// The top row is the northernmost.
const std::string_view kBuiltinMazeText =
    "o---o---o---o---o---o---o\n"
    "|               |       |\n"
    "o   o---o---o   o   o   o\n"
    "|   |       |       |   |\n"
    "o   o   o   o---o---o   o\n"
    "|   |   |           |   |\n"
    "o   o   o---o---o   o   o\n"
    "|       |       |       |\n"
    "o---o   o   o   o---o---o\n"
    "|           |           |\n"
    "o   o---o   o---o---o   o\n"
    "| S |                   |\n"
    "o---o---o---o---o---o---o\n";

Maze builtinMaze() {
  Expected<Maze> maze = parseMazeText(kBuiltinMazeText);
  if (!maze) brokenInvariant("the built-in maze: " + maze.message());
  return std::move(*maze);
}

}  // namespace sim
