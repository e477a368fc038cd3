// Stand-in picture writer: the true maze's walls, start and target only, so --svg works.
// Replace this file with a call into the simulator's picture writer.
#include <fstream>

#include "sim/run_picture.h"

namespace sim {

bool writeRunPicture(const RunPicture& p, const std::string& path, std::string* error) {
  constexpr int kCell = 20;
  constexpr int kMargin = 10;
  const int w = p.maze.width * kCell + 2 * kMargin;
  const int h = p.maze.height * kCell + 2 * kMargin;
  auto px = [&](int x) { return kMargin + x * kCell; };
  auto py = [&](int y) { return kMargin + (p.maze.height - y) * kCell; };

  std::ofstream out(path, std::ios::trunc);
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\"" << h
      << "\" viewBox=\"0 0 " << w << " " << h << "\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  auto cellBox = [&](GridCell c, const char* colour) {
    out << "<rect x=\"" << px(c.x) + 2 << "\" y=\"" << py(c.y + 1) + 2 << "\" width=\"" << kCell - 4
        << "\" height=\"" << kCell - 4 << "\" fill=\"" << colour << "\"/>\n";
  };
  cellBox(p.start, "#9c9");
  if (p.target) cellBox(*p.target, "#e99");
  out << "<g stroke=\"black\" stroke-width=\"2\" stroke-linecap=\"square\">\n";
  auto line = [&](int x1, int y1, int x2, int y2) {
    out << "<line x1=\"" << x1 << "\" y1=\"" << y1 << "\" x2=\"" << x2 << "\" y2=\"" << y2
        << "\"/>\n";
  };
  for (int x = 0; x < p.maze.width; ++x) {
    for (int y = 0; y < p.maze.height; ++y) {
      // Each cell draws its south and west sides; the last row and column add the rest.
      if (p.maze.wall({x, y}, Compass::S)) line(px(x), py(y), px(x + 1), py(y));
      if (p.maze.wall({x, y}, Compass::W)) line(px(x), py(y), px(x), py(y + 1));
      if (y + 1 == p.maze.height && p.maze.wall({x, y}, Compass::N))
        line(px(x), py(y + 1), px(x + 1), py(y + 1));
      if (x + 1 == p.maze.width && p.maze.wall({x, y}, Compass::E))
        line(px(x + 1), py(y), px(x + 1), py(y + 1));
    }
  }
  out << "</g>\n</svg>\n";
  out.close();
  if (!out) {
    if (error) *error = "cannot write the picture " + path;
    return false;
  }
  return true;
}

}  // namespace sim
