// A maze of square cells for the test double, read from the contest drawing: posts "o",
// "---" for a wall between posts on even lines, "|" for a wall on odd lines, north line
// first. Cell (x, y) has x growing east and y growing north from the south-west cell.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace maze_double {

class Maze {
 public:
  Maze() = default;
  Maze(int width, int height);

  // The drawing, or nothing when its lines do not have the drawing's shape.
  static std::optional<Maze> parse(const std::string& text);
  static std::optional<Maze> load(const std::string& path);

  int width() const { return width_; }
  int height() const { return height_; }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // True when the side dir (0 north, 1 west, 2 south, 3 east) of cell (x, y) is walled;
  // the outside of the grid counts as walled.
  bool wall(int x, int y, int dir) const;
  void set_wall(int x, int y, int dir, bool present);

 private:
  // south_[x][y]: south edge of (x, y), y up to height_; west_[x][y]: west edge, x up to width_.
  int width_ = 0, height_ = 0;
  std::vector<std::vector<bool>> south_, west_;
};

// The neighbour of (x, y) toward dir.
void step(int& x, int& y, int dir);

}  // namespace maze_double
