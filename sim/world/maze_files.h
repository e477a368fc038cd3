// Maze files: the contest text drawing (posts 'o', "---" for a wall between posts, '|' for
// a wall between cells, 'S' and 'G' marks in a cell's middle), the 256- or 1024-byte
// binary format (one byte per cell, column by column from the south-west corner, bits 0x01
// north, 0x02 east, 0x04 south, 0x08 west) and the .num format (one line per cell, "x y N E
// S W": the cell, 0-based from the south-west corner, and a 1 for each side with a wall).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/core/expected.h"
#include "sim/world/maze.h"

namespace sim {

// The first line is the north edge. LF or CRLF line ends; trailing blanks after a line's
// drawing and blank lines after the last one are allowed. A drawing that does not hold a
// maze gives its first fault and where it lies: "FILE:LINE:COLUMN: what" when `file` names
// the text, "line LINE, column COLUMN: what" when it does not.
Expected<Maze> parseMazeText(std::string_view text, std::string_view file = {});

// LF line ends, S and G marks written where the maze has them.
std::string formatMazeText(const Maze& maze);

// Exactly 256 (16 x 16) or 1024 (32 x 32) bytes. A wall is where either cell of an edge says
// so; the outer boundary is closed whatever the bytes say.
Expected<Maze> parseMazeBinary(std::span<const uint8_t> bytes);

// The binary format's cell bytes for a maze of any size, cell (x, y) at x * height + y; the
// run configuration carries a maze in this form.
std::vector<uint8_t> cellWallBytes(const Maze& maze);
// The maze those bytes describe, read as the binary format reads them. `width` and `height`
// lie in 1..Maze::kMaxSide and `bytes` holds width * height of them.
Maze mazeFromCellWallBytes(int width, int height, std::span<const uint8_t> bytes);

// True for the binary format: 256 or 1024 bytes that do not begin with 'o'.
bool looksBinary(std::span<const uint8_t> bytes);

// Every cell of a rectangle once, in any order; blank lines are skipped. The size is the
// largest cell's. A wall is where either cell of an edge says so; the outer boundary is
// closed whatever the flags say. A fault is "FILE:LINE: what" or "line LINE: what".
Expected<Maze> parseMazeNum(std::string_view text, std::string_view file = {});
// One line per cell, column by column.
std::string formatMazeNum(const Maze& maze);
// True for the .num format: nothing but numbers and white space, a digit first.
bool looksNum(std::string_view text);

// What readMazeFile reads, as its messages about a file that does not hold a maze end.
inline constexpr std::string_view kMazeFormatsRead =
    "maze files are read as a contest text drawing ('o' posts, \"---\" and '|' walls), as "
    "256 or 1024 bytes of binary (16 x 16 or 32 x 32 cells), or as .num lines 'x y N E S W'";

enum class MazeFileFormat { Text, Binary, Num };

// Reads any of the three formats; `format`, when given, is set to the one read. A message begins
// with the file: "PATH: cannot open:
// ...", or a reader's fault ("PATH: ...", "PATH:LINE: ..." or "PATH:LINE:COLUMN: ...")
// followed by "; " and kMazeFormatsRead.
Expected<Maze> readMazeFile(const std::string& path, MazeFileFormat* format = nullptr);

}  // namespace sim
