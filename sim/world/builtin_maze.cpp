#include "sim/world/builtin_maze.h"

#include "sim/world/maze_files.h"

namespace sim {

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
  return parseMazeText(kBuiltinMazeText);
}

}  // namespace sim
