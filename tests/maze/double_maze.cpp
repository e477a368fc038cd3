// Reading the contest drawing into edge flags.
#include "double_maze.h"

#include <fstream>
#include <sstream>

namespace maze_double {

// There is one more line of edges than there are cells in each direction. An edge between two
// cells is stored once, so both cells see the same wall.
Maze::Maze(int width, int height)
    : width_(width),
      height_(height),
      south_(width, std::vector<bool>(height + 1, false)),
      west_(width + 1, std::vector<bool>(height, false)) {}

std::optional<Maze> Maze::parse(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Accepts files with CRLF line ends. Blank lines are dropped, so they do not shift the even
    // and odd lines.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  // A maze of W by H cells takes 2H + 1 lines of 4W + 1 characters, so 3 lines of 5 are the
  // smallest. The width is taken from the first line alone.
  if (lines.size() < 3 || lines.size() % 2 == 0 || lines[0].size() < 5 ||
      (lines[0].size() - 1) % 4 != 0)
    return std::nullopt;
  const int height = static_cast<int>(lines.size() - 1) / 2;
  const int width = static_cast<int>(lines[0].size() - 1) / 4;
  Maze maze(width, height);
  // A line shorter than the first reads as blanks, so trailing spaces may be missing.
  auto at = [&](int line, int column) {
    return column < static_cast<int>(lines[line].size()) ? lines[line][column] : ' ';
  };
  // Each even line holds the south edges of the row drawn just above it; odd lines hold the
  // west edges of their row.
  for (int y = 0; y <= height; ++y)
    for (int x = 0; x < width; ++x) maze.south_[x][y] = at(2 * (height - y), 4 * x + 2) == '-';
  for (int y = 0; y < height; ++y)
    for (int x = 0; x <= width; ++x) maze.west_[x][y] = at(2 * (height - 1 - y) + 1, 4 * x) == '|';
  return maze;
}

// An unreadable file and a drawing of the wrong shape give the same empty result.
std::optional<Maze> Maze::load(const std::string& path) {
  std::ifstream file(path);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return parse(text.str());
}

bool Maze::wall(int x, int y, int dir) const {
  if (!inside(x, y)) return true;
  // Wraps any direction into 0 to 3, so callers may pass a heading plus an offset: -1 becomes 3,
  // east.
  switch (((dir % 4) + 4) % 4) {
    case 0:
      return south_[x][y + 1];
    case 1:
      return west_[x][y];
    case 2:
      return south_[x][y];
    default:
      return west_[x + 1][y];
  }
}

// Changes the shared edge, so the neighbour's opposite side changes with it. Cells outside the
// grid are ignored.
void Maze::set_wall(int x, int y, int dir, bool present) {
  if (!inside(x, y)) return;
  switch (((dir % 4) + 4) % 4) {
    case 0:
      south_[x][y + 1] = present;
      break;
    case 1:
      west_[x][y] = present;
      break;
    case 2:
      south_[x][y] = present;
      break;
    default:
      west_[x + 1][y] = present;
      break;
  }
}

// Does not check walls or bounds. World::pose also uses it on (0, 0) to get a unit step.
void step(int& x, int& y, int dir) {
  switch (((dir % 4) + 4) % 4) {
    case 0:
      ++y;
      break;
    case 1:
      --x;
      break;
    case 2:
      --y;
      break;
    default:
      ++x;
      break;
  }
}

}  // namespace maze_double
