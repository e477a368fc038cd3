// Reading, cutting and turning maze drawings, and holding the solver's map against one.
#include "wall_drawing.h"

#include <optional>
#include <sstream>
#include <vector>

#include "maze/maze_parameter.h"

namespace maze_test {

namespace {

using Lines = std::vector<std::string>;

// Every line but the blank ones at the end; a blank row inside the drawing is a row.
Lines lines_of(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Files with CRLF endings leave a carriage return that would lengthen the first line and break
    // the width check in read().
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  // An empty line also gives npos here, so the last line kept is the bottom post line, from which
  // post_line() and cell_line() count upward.
  while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos)
    lines.pop_back();
  return lines;
}

// Columns past the end of a short line read as blank, which lets drawings drop trailing spaces.
// The line index itself is not checked and must be in range.
char at(const Lines& lines, int line, int column) {
  const std::string& text = lines[line];
  return column < static_cast<int>(text.size()) ? text[column] : ' ';
}

// Walls by picture position: below[x][y] the segment on the post line under cell (x, y),
// y up to height; left[x][y] the bar on cell (x, y)'s line left of it, x up to width.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::vector<bool>> below, left;

  Picture(int w, int h)
      : width(w),
        height(h),
        below(w, std::vector<bool>(h + 1, false)),
        left(w + 1, std::vector<bool>(h, false)) {}
  // The lines that show row boundary y and row y.
  int post_line(int y) const { return 2 * (height - y); }
  int cell_line(int y) const { return 2 * (height - y) - 1; }
};

std::optional<Picture> read(const Lines& lines) {
  const int n = static_cast<int>(lines.size());
  // A maze of w by h cells has 2h + 1 lines and a first line of 4w + 1 characters, so "o---o"
  // gives width 1. Later lines may be shorter, as at() pads them.
  if (n < 3 || n % 2 == 0 || lines[0].size() < 5 || (lines[0].size() - 1) % 4 != 0)
    return std::nullopt;
  Picture p(static_cast<int>(lines[0].size() - 1) / 4, (n - 1) / 2);
  for (int x = 0; x < p.width; ++x)
    for (int y = 0; y <= p.height; ++y) p.below[x][y] = at(lines, p.post_line(y), 4 * x + 2) == '-';
  for (int x = 0; x <= p.width; ++x)
    for (int y = 0; y < p.height; ++y) p.left[x][y] = at(lines, p.cell_line(y), 4 * x) == '|';
  return p;
}

std::string trimmed(std::string line) {
  // For an all-blank line npos + 1 wraps to 0, so the whole line is erased.
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

std::string write(const Picture& p) {
  std::string text;
  for (int y = p.height; y >= 0; --y) {
    std::string posts = "o";
    for (int x = 0; x < p.width; ++x) posts += p.below[x][y] ? "---o" : "   o";
    text += posts + "\n";
    if (y == 0) break;
    std::string cells;
    for (int x = 0; x <= p.width; ++x) cells += p.left[x][y - 1] ? "|   " : "    ";
    text += trimmed(cells) + "\n";
  }
  return text;
}

}  // namespace

std::string recorded_walls_against(const std::string& drawing) {
  const Lines lines = lines_of(drawing);
  const std::optional<Picture> p = read(lines);
  if (!p) return "the expected drawing has no maze shape\n";
  std::ostringstream out;
  const int columns = static_cast<int>(wall.size());
  const int rows = wall.empty() ? 0 : static_cast<int>(wall[0].size());
  bool rectangular = true;
  for (const auto& column : wall)
    rectangular = rectangular && static_cast<int>(column.size()) == rows;
  // The map needs one more column and row than the drawing has cells. The check comes before the
  // comparison, which indexes the map by the drawing's size.
  if (!rectangular || columns != p->width + 1 || rows != p->height + 1) {
    out << "the map holds " << columns << " x " << rows << " edge slots, the drawing shows "
        << p->width << " x " << p->height << " cells\n";
    return out.str();
  }
  // A negative line marks a slot with no place in the drawing. Printed lines and columns count
  // from 1: for x = 1, a post-line segment has its middle dash at index 6 and is reported as
  // column 7.
  auto compare = [&](int x, int y, int k, bool drawn, int line) {
    const int recorded = wall[x][y][k];
    if (recorded == (drawn ? 1 : 0)) return;
    out << "wall[" << x << "][" << y << "][" << k << "] ";
    if (line < 0) {
      out << "(shown nowhere)";
    } else {
      out << "(line " << line + 1 << ", column " << (k == 0 ? 4 * x + 3 : 4 * x + 1) << ")";
    }
    out << ": drawn " << (drawn ? 1 : 0) << ", recorded " << recorded << "\n";
  };
  for (int x = 0; x <= p->width; ++x) {
    for (int y = 0; y <= p->height; ++y) {
      if (x < p->width) {
        compare(x, y, 0, p->below[x][y], p->post_line(y));
      } else {
        compare(x, y, 0, false, -1);
      }
      if (y < p->height) {
        compare(x, y, 1, p->left[x][y], p->cell_line(y));
      } else {
        compare(x, y, 1, false, -1);
      }
    }
  }
  return out.str();
}

std::string cropped(const std::string& drawing, int x0, int y0, int x1, int y1) {
  const Lines lines = lines_of(drawing);
  const std::optional<Picture> p = read(lines);
  if (!p) return "";
  std::string text;
  for (int line = p->post_line(y1 + 1); line <= p->post_line(y0); ++line) {
    std::string part;
    for (int column = 4 * x0; column <= 4 * (x1 + 1); ++column) part += at(lines, line, column);
    text += trimmed(part) + "\n";
  }
  return text;
}

std::string turned_clockwise(const std::string& drawing, int quarter_turns) {
  std::optional<Picture> p = read(lines_of(drawing));
  if (!p) return "";
  // The double modulo brings negative turns into 0..3, so -1 becomes three clockwise turns.
  for (int turn = 0; turn < ((quarter_turns % 4) + 4) % 4; ++turn) {
    // Post (px, py) goes to (py, width - px): the west side comes to the top.
    Picture q(p->height, p->width);
    // The segment between posts (x, y) and (x + 1, y) becomes a bar between posts (y, width - x)
    // and (y, width - x - 1). It is stored under the lower one, hence the extra -1.
    for (int x = 0; x < p->width; ++x)
      for (int y = 0; y <= p->height; ++y) q.left[y][p->width - 1 - x] = p->below[x][y];
    for (int x = 0; x <= p->width; ++x)
      for (int y = 0; y < p->height; ++y) q.below[y][p->width - x] = p->left[x][y];
    p = q;
  }
  // Even with no turns the result is redrawn from the walls, so characters that are not read as
  // walls do not survive.
  return write(*p);
}

}  // namespace maze_test
