/*
 * Reads a maze from its text drawing and writes one back. Reading splits the text into lines,
 * takes the size from the first line's length and the number of lines, then walks the drawing from
 * the north edge down, setting walls and marks until it ends or the first fault stops it.
 * parseDrawing reports a fault as a place and a reason, and parseMazeText turns that into a
 * message with or without the file's name. Rows are numbered from the south but drawn from the
 * north, so both directions turn line numbers into rows.
 */
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "sim/world/maze_files.h"

namespace sim {

namespace {

// Where a drawing first breaks, 1-based, and how.
struct TextFault {
  int line;
  int column;
  std::string what;
};

std::string shown(char c) {
  if (c >= 0x20 && c < 0x7f) return std::string("'") + c + "'";
  static const char* hex = "0123456789abcdef";
  // The step through unsigned char matters where char is signed: a byte such as 0xe9 would
  // otherwise be negative and index far outside the digits.
  unsigned u = static_cast<unsigned char>(c);
  return std::string("byte 0x") + hex[u >> 4] + hex[u & 15];
}

// Splits into lines, dropping a CR before each LF and the blank lines at the end.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  // With `<=`, text that ends in an LF gives one last empty line, and empty text gives a single
  // one. The loop below drops both, so an empty result means there was nothing but blanks.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  while (!lines.empty() && lines.back().find_first_not_of(" \t") == std::string_view::npos) {
    lines.pop_back();
  }
  return lines;
}

std::string_view withoutTrailingBlanks(std::string_view line) {
  size_t end = line.find_last_not_of(" \t");
  return end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);
}

// Posts are read as 'o' or '+', though formatMazeText writes only 'o'.
bool isPost(char c) {
  return c == 'o' || c == '+';
}

// The maze a drawing holds, or its first fault.
std::variant<Maze, TextFault> parseDrawing(std::string_view text) {
  std::vector<std::string_view> lines = splitLines(text);
  if (lines.empty()) return TextFault{1, 1, "empty maze file"};

  std::string_view top = withoutTrailingBlanks(lines[0]);
  if (top.empty() || !isPost(top[0])) {
    return TextFault{1, 1, "expected a post 'o' to begin the north edge"};
  }
  // Each cell takes a post and three edge characters, and one post closes the line: 16 cells make
  // 65 characters. Five is the least, for one cell. The test above has ruled out an empty line, so
  // size() - 1 cannot wrap round.
  if ((top.size() - 1) % 4 != 0 || top.size() < 5) {
    return TextFault{1, static_cast<int>(top.size()),
                     "the north edge must be 4 characters per cell plus one"};
  }
  const int width = static_cast<int>((top.size() - 1) / 4);
  // Each row has a post line above it and a cell line, and one post line closes the drawing: 16
  // rows make 33 lines.
  if (lines.size() < 3 || lines.size() % 2 == 0) {
    return TextFault{static_cast<int>(lines.size()), 1,
                     "expected an odd number of lines, two per row plus one"};
  }
  const int height = static_cast<int>((lines.size() - 1) / 2);
  // Checked before the Maze is built, as its sides may not exceed kMaxSide.
  if (width > Maze::kMaxSide || height > Maze::kMaxSide) {
    return TextFault{1, 1,
                     "maze of " + std::to_string(width) + " x " + std::to_string(height) +
                         " cells is larger than " + std::to_string(Maze::kMaxSide) + " each way"};
  }

  Maze maze(width, height);
  const size_t drawn = static_cast<size_t>(4 * width + 1);
  for (size_t index = 0; index < lines.size(); ++index) {
    const int line_no = static_cast<int>(index + 1);
    std::string_view line = lines[index];
    // Once a line is known to hold `drawn` characters, the fixed offsets up to col + 3 below need
    // no bounds checks of their own.
    if (line.size() < drawn) {
      return TextFault{line_no, static_cast<int>(line.size()) + 1,
                       "line ends early: expected " + std::to_string(drawn) + " characters"};
    }
    for (size_t col = drawn; col < line.size(); ++col) {
      if (line[col] != ' ' && line[col] != '\t') {
        return TextFault{line_no, static_cast<int>(col + 1),
                         "unexpected " + shown(line[col]) + " after the east edge"};
      }
    }
    // Row y of cells sits between text lines 2(H-1-y) and 2(H-1-y)+2 (0-based).
    const bool post_line = index % 2 == 0;
    // One step more than there are cells, for the post or wall on the east edge; the loop leaves
    // at x == width before it looks for a cell there.
    for (int x = 0; x <= width; ++x) {
      const size_t col = static_cast<size_t>(4 * x);
      const int col_no = static_cast<int>(col + 1);
      const char c = line[col];
      if (post_line) {
        if (!isPost(c)) return TextFault{line_no, col_no, "expected a post 'o', found " + shown(c)};
        if (x == width) break;
        // The edge between this post and the next: south edge of the row below the line.
        std::string_view span = line.substr(col + 1, 3);
        bool present;
        if (span == "---") {
          present = true;
        } else if (span == "   ") {
          present = false;
        } else {
          // Point at the first character that breaks the pattern the first one began.
          const char expected = span[0] == '-' || span[0] == ' ' ? span[0] : '\0';
          // A first character that is neither '-' nor a space is itself the fault, and `bad` stays
          // 0. For \"-- \" the first two match and `bad` is 2, so in the first cell the column is
          // 1 + 1 + 2 = 4. The scan stops within the three characters because a uniform span was
          // accepted above.
          size_t bad = 0;
          while (expected != '\0' && span[bad] == expected) ++bad;
          return TextFault{
              line_no, col_no + 1 + static_cast<int>(bad),
              "expected \"---\" or three spaces between posts, found " + shown(span[bad])};
        }
        // With a height of 16, line index 0 gives 16, which has no row above it and is taken as
        // the north edge of row 15. Index 2 gives 15, the south edge of row 15, and index 32 gives
        // 0, the south boundary.
        const int edge_row = height - static_cast<int>(index / 2);  // 0 = south boundary
        Cell cell = edge_row < height ? Cell{x, edge_row} : Cell{x, height - 1};
        Side side = edge_row < height ? Side::South : Side::North;
        // Outer edges are only checked, not set: a drawing with a gap there is refused.
        if (maze.onBoundary(cell, side)) {
          if (!present) return TextFault{line_no, col_no + 1, "the outer wall is open here"};
        } else {
          maze.setWall(cell, side, present);
        }
      } else {
        // With a height of 16, line index 1 is row 15 and index 31 is row 0.
        const int y = height - 1 - static_cast<int>(index / 2);
        if (c != '|' && c != ' ') {
          return TextFault{line_no, col_no, "expected '|' or a space, found " + shown(c)};
        }
        const bool present = c == '|';
        if (x == 0 || x == width) {
          if (!present) return TextFault{line_no, col_no, "the outer wall is open here"};
        } else {
          // A wall drawn at column 4 * x is the west edge of cell x and so also the east edge of
          // cell x - 1; setting it from one side covers each interior edge once.
          maze.setWall({x, y}, Side::West, present);
        }
        if (x == width) break;
        // The three characters inside a cell are a space, the mark and a space; the outer two are
        // checked first, so a misplaced mark is reported at its own column.
        if (line[col + 1] != ' ' || line[col + 3] != ' ') {
          const size_t bad = line[col + 1] != ' ' ? col + 1 : col + 3;
          return TextFault{line_no, static_cast<int>(bad + 1),
                           "expected a space inside a cell, found " + shown(line[bad])};
        }
        const char mark = line[col + 2];
        if (mark == 'S') {
          maze.addStartMark({x, y});
        } else if (mark == 'G') {
          maze.addGoalMark({x, y});
        } else if (mark != ' ') {
          return TextFault{line_no, col_no + 2,
                           "expected 'S', 'G' or a space, found " + shown(mark)};
        }
      }
    }
  }
  return maze;
}

}  // namespace

Expected<Maze> parseMazeText(std::string_view text, std::string_view file) {
  std::variant<Maze, TextFault> parsed = parseDrawing(text);
  // The maze is moved out of the variant rather than copied; otherwise the variant holds the
  // fault, which std::get below relies on.
  if (auto* maze = std::get_if<Maze>(&parsed)) return std::move(*maze);
  const TextFault& f = std::get<TextFault>(parsed);
  const std::string at = std::to_string(f.line);
  const std::string column = std::to_string(f.column);
  if (file.empty()) return Error{"line " + at + ", column " + column + ": " + f.what};
  return Error{std::string(file) + ":" + at + ":" + column + ": " + f.what};
}

std::string formatMazeText(const Maze& maze) {
  const int width = maze.width();
  const int height = maze.height();
  auto marked = [](const std::vector<Cell>& marks, Cell cell) {
    for (Cell m : marks) {
      if (m == cell) return true;
    }
    return false;
  };
  std::string out;
  // The exact length: 2 * height + 1 lines of 4 * width + 1 characters and an LF, so 33 * 66 =
  // 2178 for 16 x 16.
  out.reserve(static_cast<size_t>(2 * height + 1) * (4 * width + 2));
  for (int row = height; row >= 0; --row) {
    // The post line above row `row - 1`, i.e. the north edges of row `row - 1`.
    for (int x = 0; x < width; ++x) {
      // The top line has no row above it and is drawn from the north edges of the last row; each
      // line below uses the south edges of row `row`, the same pairing parseDrawing uses.
      bool present = row == height ? maze.wall({x, height - 1}, Side::North)
                                   : maze.wall({x, row}, Side::South);
      out += 'o';
      out += present ? "---" : "   ";
    }
    out += "o\n";
    // The line just written was the south boundary, which has no cells beneath it.
    if (row == 0) break;
    const int y = row - 1;
    for (int x = 0; x < width; ++x) {
      out += maze.wall({x, y}, Side::West) ? '|' : ' ';
      // There is room for one mark per cell, so a cell marked as both start and goal is written as
      // S and its G is lost.
      const char mark = marked(maze.startMarks(), {x, y})  ? 'S'
                        : marked(maze.goalMarks(), {x, y}) ? 'G'
                                                           : ' ';
      out += ' ';
      out += mark;
      out += ' ';
    }
    // Only the last cell's east edge needs drawing; the others appear as the west edge of the next
    // cell.
    out += maze.wall({width - 1, y}, Side::East) ? "|\n" : " \n";
  }
  return out;
}

}  // namespace sim
