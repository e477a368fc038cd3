#include "sim/report/maze_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sim {

namespace {

constexpr double kMarginPx = 24.0;
constexpr double kLegendPx = 28.0;

std::string number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", v);
  return buffer;
}

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

class Canvas {
 public:
  Canvas(int height, double cell_px) : height_(height), cell_px_(cell_px) {}
  // Lattice point (i, j) of the maze, north up.
  double px(double i) const { return kMarginPx + i * cell_px_; }
  double py(double j) const { return kMarginPx + (height_ - j) * cell_px_; }
  double cellPx() const { return cell_px_; }

 private:
  int height_;
  double cell_px_;
};

void edgeLines(std::string& out, const WallGrid& grid, Cell origin, const Canvas& c,
               const char* style) {
  out += "<g " + std::string(style) + ">\n";
  auto line = [&](double i0, double j0, double i1, double j1) {
    out += "<line x1=\"" + number(c.px(i0)) + "\" y1=\"" + number(c.py(j0)) + "\" x2=\"" +
           number(c.px(i1)) + "\" y2=\"" + number(c.py(j1)) + "\"/>\n";
  };
  for (int x = 0; x < grid.width(); ++x) {
    for (int y = 0; y < grid.height(); ++y) {
      const double i = origin.x + x;
      const double j = origin.y + y;
      if (grid.wall({x, y}, Side::South)) line(i, j, i + 1, j);
      if (grid.wall({x, y}, Side::West)) line(i, j, i, j + 1);
      if (y == grid.height() - 1 && grid.wall({x, y}, Side::North)) line(i, j + 1, i + 1, j + 1);
      if (x == grid.width() - 1 && grid.wall({x, y}, Side::East)) line(i + 1, j, i + 1, j + 1);
    }
  }
  out += "</g>\n";
}

void path(std::string& out, const std::vector<Vec2>& points, double pitch, const Canvas& c,
          const char* style) {
  if (points.size() < 2) return;
  out += "<polyline " + std::string(style) + " points=\"";
  // Points closer than half a pixel to the last one drawn add nothing but bytes.
  double last_x = 0, last_y = 0;
  bool first = true;
  for (size_t k = 0; k < points.size(); ++k) {
    const double x = c.px(points[k].x / pitch);
    const double y = c.py(points[k].y / pitch);
    const bool final_point = k + 1 == points.size();
    if (!first && !final_point && std::hypot(x - last_x, y - last_y) < 0.5) continue;
    out += number(x) + "," + number(y) + " ";
    last_x = x;
    last_y = y;
    first = false;
  }
  out += "\"/>\n";
}

}  // namespace

std::string renderSvg(const Maze& maze, const MazePicture& p) {
  const int w = maze.width();
  const int h = maze.height();
  const double cell_px = std::clamp(640.0 / std::max(w, h), 12.0, 48.0);
  const Canvas c(h, cell_px);
  // Wide enough for the legend under a small maze.
  const double width_px = std::max(2 * kMarginPx + w * cell_px, 440.0);
  const double height_px = 2 * kMarginPx + h * cell_px + kLegendPx;

  std::string out;
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width_px) + "\" height=\"" +
         number(height_px) + "\" viewBox=\"0 0 " + number(width_px) + " " + number(height_px) +
         "\">\n";
  if (!p.title.empty()) out += "<title>" + escaped(p.title) + "</title>\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";

  // Posts, then the start and target cells under the walls.
  out += "<g fill=\"#999\">\n";
  for (int i = 0; i <= w; ++i) {
    for (int j = 0; j <= h; ++j) {
      out += "<circle cx=\"" + number(c.px(i)) + "\" cy=\"" + number(c.py(j)) + "\" r=\"1.5\"/>\n";
    }
  }
  out += "</g>\n";
  const double inset = cell_px * 0.15;
  if (p.target) {
    out += "<rect class=\"target\" x=\"" + number(c.px(p.target->x) + inset) + "\" y=\"" +
           number(c.py(p.target->y + 1) + inset) + "\" width=\"" + number(cell_px - 2 * inset) +
           "\" height=\"" + number(cell_px - 2 * inset) +
           "\" fill=\"#fdd\" stroke=\"#c00\" stroke-width=\"2\"/>\n";
  }
  if (p.start) {
    out += "<circle class=\"start\" cx=\"" + number(c.px(p.start->x + 0.5)) + "\" cy=\"" +
           number(c.py(p.start->y + 0.5)) + "\" r=\"" + number(cell_px * 0.3) +
           "\" fill=\"#dfd\" stroke=\"#080\" stroke-width=\"2\"/>\n";
  }

  edgeLines(out, maze.walls(), {0, 0}, c,
            "class=\"true-walls\" stroke=\"black\" stroke-width=\"4\" stroke-linecap=\"square\"");
  if (p.recorded) {
    edgeLines(out, *p.recorded, p.recorded_origin, c,
              "class=\"recorded-walls\" stroke=\"#e22\" stroke-width=\"1.5\" "
              "stroke-linecap=\"round\"");
  }
  path(out, p.true_path_mm, p.cell_pitch_mm, c,
       "class=\"true-path\" fill=\"none\" stroke=\"#06c\" stroke-width=\"1.5\"");
  path(out, p.odometry_path_mm, p.cell_pitch_mm, c,
       "class=\"odometry-path\" fill=\"none\" stroke=\"#f80\" stroke-width=\"1.2\" "
       "stroke-dasharray=\"4 3\"");
  for (Vec2 hit : p.collisions_mm) {
    const double x = c.px(hit.x / p.cell_pitch_mm);
    const double y = c.py(hit.y / p.cell_pitch_mm);
    out += "<path class=\"collision\" d=\"M" + number(x - 4) + "," + number(y - 4) + " L" +
           number(x + 4) + "," + number(y + 4) + " M" + number(x - 4) + "," + number(y + 4) + " L" +
           number(x + 4) + "," + number(y - 4) + "\" stroke=\"#c0c\" stroke-width=\"2\"/>\n";
  }

  // Legend.
  const double ly = height_px - kLegendPx / 2;
  double lx = kMarginPx;
  auto key = [&](const char* colour, const char* dash, const char* label) {
    out += "<line x1=\"" + number(lx) + "\" y1=\"" + number(ly) + "\" x2=\"" + number(lx + 18) +
           "\" y2=\"" + number(ly) + "\" stroke=\"" + colour + "\" stroke-width=\"3\"" +
           (dash[0] ? std::string(" stroke-dasharray=\"") + dash + "\"" : std::string()) + "/>\n";
    out += "<text x=\"" + number(lx + 22) + "\" y=\"" + number(ly + 4) +
           "\" font-family=\"sans-serif\" font-size=\"11\">" + label + "</text>\n";
    lx += 34 + 6.5 * static_cast<double>(std::string(label).size());
  };
  key("black", "", "true walls");
  key("#e22", "", "recorded walls");
  key("#06c", "", "true path");
  key("#f80", "4 3", "odometry");
  out += "</svg>\n";
  return out;
}

}  // namespace sim
