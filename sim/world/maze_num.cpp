/*
 * Reads and writes mazes as lines of six numbers, a cell and its four wall flags. The reader works
 * in passes: it checks each line and collects the cells while growing the size, then checks that
 * they fill the rectangle without repeats, and last packs the flags into bytes for
 * mazeFromCellWallBytes. The size is known only after the last line, so nothing indexed by cell
 * can be built earlier. Only cells and walls are written; start and goal marks are not.
 */
#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "sim/world/maze_files.h"

namespace sim {

namespace {

// A cell's line read: its place and its four flags, north first.
struct NumLine {
  Cell cell;
  bool walls[4];
};

// The whitespace-separated words of one line.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t\r", at);
    if (at == std::string_view::npos) return out;
    const size_t end = line.find_first_of(" \t\r", at);
    out.push_back(line.substr(at, end == std::string_view::npos ? line.npos : end - at));
    if (end == std::string_view::npos) return out;
    at = end;
  }
}

// The whole word has to be used up: \"12a\" stops at the 'a' and fails. A number too large for an
// int fails as well, and so does a leading '+', while \"-1\" passes and is left to the caller's
// range checks.
bool wholeNumber(std::string_view word, int& value) {
  const auto r = std::from_chars(word.data(), word.data() + word.size(), value);
  return r.ec == std::errc() && r.ptr == word.data() + word.size();
}

std::string where(std::string_view file, int line) {
  return file.empty() ? "line " + std::to_string(line) + ": "
                      : std::string(file) + ":" + std::to_string(line) + ": ";
}

std::string cellText(Cell c) {
  return "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")";
}

}  // namespace

bool looksNum(std::string_view text) {
  // The minus sign is let through so that a file with a negative coordinate after its first number
  // still goes to parseMazeNum, which can name the line at fault.
  const bool only_numbers = text.find_first_not_of("0123456789 \t\r\n-") == std::string_view::npos;
  const size_t first = text.find_first_not_of(" \t\r\n");
  return only_numbers && first != std::string_view::npos && text[first] >= '0' &&
         text[first] <= '9';
}

Expected<Maze> parseMazeNum(std::string_view text, std::string_view file) {
  std::vector<NumLine> cells;
  int width = 0, height = 0;
  int number = 0;
  // The last line may lack an LF: find then gives npos, min turns that into the text's size, and
  // `at` moves past the end to stop the loop. A final LF yields one more empty line, which is
  // skipped below.
  for (size_t at = 0; at <= text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // Counted before blank lines are skipped, so messages give the line's place in the file.
    ++number;
    const std::vector<std::string_view> w = words(line);
    if (w.empty()) continue;
    if (w.size() != 6) {
      return Error{where(file, number) + "expected six numbers 'x y N E S W', found " +
                   std::to_string(w.size()) + " words"};
    }
    NumLine cell{};
    int values[6];
    for (int i = 0; i < 6; ++i) {
      if (!wholeNumber(w[static_cast<size_t>(i)], values[i])) {
        return Error{where(file, number) + "'" + std::string(w[static_cast<size_t>(i)]) +
                     "' is not a whole number"};
      }
    }
    cell.cell = {values[0], values[1]};
    // This has to come before the size grows: it keeps width and height within kMaxSide, and with
    // them the tables allocated from their product and the indexes into those tables.
    if (values[0] < 0 || values[1] < 0 || values[0] >= Maze::kMaxSide ||
        values[1] >= Maze::kMaxSide) {
      return Error{where(file, number) + "cell " + cellText(cell.cell) + " lies outside 0 to " +
                   std::to_string(Maze::kMaxSide - 1)};
    }
    for (int i = 0; i < 4; ++i) {
      if (values[2 + i] != 0 && values[2 + i] != 1) {
        return Error{where(file, number) + "a wall flag is 0 or 1, not " +
                     std::to_string(values[2 + i])};
      }
      cell.walls[i] = values[2 + i] == 1;
    }
    width = std::max(width, values[0] + 1);
    height = std::max(height, values[1] + 1);
    cells.push_back(cell);
  }
  if (cells.empty()) return Error{where(file, 1) + "empty maze file"};

  // Every cell of the rectangle once.
  std::vector<int> line_of(static_cast<size_t>(width) * height, 0);
  for (size_t i = 0; i < cells.size(); ++i) {
    // The same column-by-column index as the binary format, so line_of and bytes agree on where a
    // cell lies.
    int& seen = line_of[static_cast<size_t>(cells[i].cell.x) * height + cells[i].cell.y];
    if (seen != 0)
      return Error{where(file, 1) + "cell " + cellText(cells[i].cell) + " is given twice"};
    seen = 1;
  }
  // A gap shows up only once the size is known: cells (0, 0) and (1, 1) alone make a 2 x 2
  // rectangle, and (0, 1) is the first one reported missing.
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      if (line_of[static_cast<size_t>(x) * height + y] == 0) {
        return Error{where(file, 1) + "cell " + cellText({x, y}) + " of the " +
                     std::to_string(width) + " x " + std::to_string(height) + " maze is missing"};
      }
    }
  }
  // The binary format's bits carry the same flags: a wall is where either cell says so.
  std::vector<uint8_t> bytes(line_of.size(), 0);
  for (const NumLine& c : cells) {
    uint8_t& bits = bytes[static_cast<size_t>(c.cell.x) * height + c.cell.y];
    for (int i = 0; i < 4; ++i) {
      // Flag i becomes bit i, in the order north, east, south, west: the flags 1 0 1 1 give 0x01 +
      // 0x04 + 0x08 = 0x0d.
      if (c.walls[i]) bits |= static_cast<uint8_t>(1u << i);
    }
  }
  return mazeFromCellWallBytes(width, height, bytes);
}

std::string formatMazeNum(const Maze& maze) {
  std::string out;
  for (int x = 0; x < maze.width(); ++x) {
    for (int y = 0; y < maze.height(); ++y) {
      out += std::to_string(x) + " " + std::to_string(y);
      for (Side side : kSides) out += maze.wall({x, y}, side) ? " 1" : " 0";
      out += '\n';
    }
  }
  return out;
}

}  // namespace sim
