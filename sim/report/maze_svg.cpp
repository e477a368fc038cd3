/*
 * Builds the SVG of a run by appending elements to one string. renderSvg settles the layout first
 * (cells drawn, scale, width, rows of the legend), because the opening tag states the size of the
 * whole picture. It then writes from back to front, since later elements cover earlier ones:
 * posts, start and goal, walls, paths, then the end and the collisions. Canvas holds the mapping
 * from cells and millimetres to pixels that walls, paths and marks share.
 */
#include "sim/report/maze_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "sim/report/markup.h"

namespace sim {

namespace {

// Also the left edge of the caption and the legend, so their width estimates start from it.
constexpr double kMarginPx = 28.0;  // room for the coordinates on the left and below
constexpr double kCaptionLinePx = 16.0;
constexpr double kLegendRowPx = 18.0;
// A maze 4 cells wide at 48 px needs only 28 + 192 + 16 = 236 px and is widened to this.
constexpr double kMinWidthPx = 480.0;

// The colours, one per kind of mark, chosen apart for the common forms of colour blindness.
constexpr const char* kTrueWall = "#000";
constexpr const char* kAgreedWall = "#2ca02c";
constexpr const char* kPhantomWall = "#d62728";
constexpr const char* kMissedWall = "#e377c2";
constexpr const char* kExploration = "#1f77b4";
constexpr const char* kRoute = "#ff7f0e";
constexpr const char* kOdometry = "#7f7f7f";
constexpr const char* kCollision = "#9467bd";

// Rounds to a tenth, so 12.34 becomes 12.3.
std::string number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", v);
  return buffer;
}

// Lattice points are the corners of cells: cell x spans px(x) to px(x + 1), with its centre at x +
// 0.5. Both corner cells, from_ and to_, belong to the area drawn.
class Canvas {
 public:
  Canvas(Cell from, Cell to, double cell_px, double top_px)
      : from_(from), to_(to), cell_px_(cell_px), top_px_(top_px) {}
  // Lattice point (i, j) of the maze, north up.
  double px(double i) const { return kMarginPx + (i - from_.x) * cell_px_; }
  // SVG's y grows downwards, so rows are counted from the top edge. With to_.y = 3, a top of 40
  // and cells of 48 px, j = 4 lands at 40 and j = 0 at 232.
  double py(double j) const { return top_px_ + (to_.y + 1 - j) * cell_px_; }
  double cellPx() const { return cell_px_; }
  bool holds(Cell c) const {
    return c.x >= from_.x && c.x <= to_.x && c.y >= from_.y && c.y <= to_.y;
  }
  // A point in millimetres.
  double mmX(double x_mm, double pitch) const { return px(x_mm / pitch); }
  double mmY(double y_mm, double pitch) const { return py(y_mm / pitch); }

 private:
  Cell from_;
  Cell to_;
  double cell_px_;
  double top_px_;
};

std::string lineElement(double x1, double y1, double x2, double y2) {
  return "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" + number(x2) +
         "\" y2=\"" + number(y2) + "\"/>\n";
}

// The edge on `side` of `cell` as a line.
std::string edgeLine(const Canvas& c, Cell cell, Side side) {
  // South and west edges lie on the cell's own lattice lines, north and east ones on the next.
  const double i = cell.x, j = cell.y;
  switch (side) {
    case Side::South:
      return lineElement(c.px(i), c.py(j), c.px(i + 1), c.py(j));
    case Side::North:
      return lineElement(c.px(i), c.py(j + 1), c.px(i + 1), c.py(j + 1));
    case Side::West:
      return lineElement(c.px(i), c.py(j), c.px(i), c.py(j + 1));
    case Side::East:
      return lineElement(c.px(i + 1), c.py(j), c.px(i + 1), c.py(j + 1));
  }
  return {};
}

// Walls whose cell is drawn, or which border a drawn cell.
void wallGroup(std::string& out, const Canvas& c, const std::vector<CellSide>& walls,
               const std::string& attributes) {
  if (walls.empty()) return;
  out += "<g " + attributes + ">\n";
  for (const CellSide& w : walls) {
    // The same edge can be named from either of its cells. The east side of a cell just left of
    // the area is the area's own western edge, so it is drawn too.
    if (c.holds(w.cell) || c.holds(neighbour(w.cell, w.side))) out += edgeLine(c, w.cell, w.side);
  }
  out += "</g>\n";
}

void paths(std::string& out, const std::vector<Polyline>& lines, double pitch, const Canvas& c,
           const std::string& attributes) {
  for (const Polyline& points : lines) {
    // A single point makes no line.
    if (points.size() < 2) continue;
    out += "<polyline " + attributes + " points=\"";
    // Points closer than half a pixel to the last one drawn add nothing but bytes.
    double last_x = 0, last_y = 0;
    bool first = true;
    for (size_t k = 0; k < points.size(); ++k) {
      const double x = c.mmX(points[k].x, pitch);
      const double y = c.mmY(points[k].y, pitch);
      const bool final_point = k + 1 == points.size();
      // The distance is taken from the last point drawn, not the previous one, so slow movement
      // still adds up: of x = 10.0, 10.3 and 10.6 only 10.3 is dropped. The final point is kept
      // however close it is, so the line ends where the path does, and `first` keeps the starting
      // point from being compared with the zeros above.
      if (!first && !final_point && std::hypot(x - last_x, y - last_y) < 0.5) continue;
      out += number(x) + "," + number(y) + " ";
      last_x = x;
      last_y = y;
      first = false;
    }
    out += "\"/>\n";
  }
}

std::string crossPath(double x, double y, double r) {
  return "M" + number(x - r) + "," + number(y - r) + " L" + number(x + r) + "," + number(y + r) +
         " M" + number(x - r) + "," + number(y + r) + " L" + number(x + r) + "," + number(y - r);
}

// A small triangle at (x, y) pointing along `heading_deg` (counter-clockwise from east, so
// clockwise on the screen, where y grows down).
std::string arrowPath(double x, double y, double heading_deg, double r) {
  // The sign turns the angle over for the screen: heading 90 gives -pi/2, whose sine of -1 puts
  // the tip at y - r, which is up.
  const double a = -heading_deg * std::numbers::pi / 180.0;
  auto at = [&](double angle, double radius) {
    return number(x + radius * std::cos(a + angle)) + "," +
           number(y + radius * std::sin(a + angle));
  };
  // The tip lies at the full radius; the two rear corners lie 2.5 radians, about 143 degrees, to
  // either side of it and a little closer in.
  return "M" + at(0, r) + " L" + at(2.5, r * 0.8) + " L" + at(-2.5, r * 0.8) + " Z";
}

// The mark goes into the document as it stands, so it must be valid SVG; the label is escaped when
// the legend is written.
struct Key {
  std::string mark;  // SVG of the sample, drawn in a 20 x 12 box at the origin
  std::string label;
};

std::string lineKey(const char* colour, double width, const char* dash) {
  std::string s = "<line x1=\"0\" y1=\"6\" x2=\"20\" y2=\"6\" stroke=\"" + std::string(colour) +
                  "\" stroke-width=\"" + number(width) + "\"";
  // An empty dash leaves the attribute out, which draws a solid line.
  if (dash[0] != '\0') s += " stroke-dasharray=\"" + std::string(dash) + "\"";
  return s + "/>";
}

}  // namespace

std::string renderSvg(const Maze& maze, const MazePicture& p) {
  Cell from = p.area_from, to = p.area_to;
  // One reversed axis is enough to replace both corners.
  if (to.x < from.x || to.y < from.y) from = {0, 0}, to = {maze.width() - 1, maze.height() - 1};
  const int w = to.x - from.x + 1;
  const int h = to.y - from.y + 1;
  // The longer side shares out 640 px: 16 cells get 40 px each. 4 cells would get 160 and are held
  // at 48; 64 cells would get 10 and are raised to 12, which makes the maze 768 px long.
  const double cell_px = std::clamp(640.0 / std::max(w, h), 12.0, 48.0);
  const double caption_px = 8.0 + kCaptionLinePx * static_cast<double>(p.caption.size());
  const Canvas c(from, to, cell_px, caption_px + 8.0);
  // Wide enough for the maze and every caption line.
  double width_px = std::max(kMarginPx + w * cell_px + 16.0, kMinWidthPx);
  // Text is not measured here, so each byte counts as 6.8 px: a line of 100 bytes asks for 28 +
  // 680 + 8 = 716 px.
  for (const std::string& line : p.caption) {
    width_px = std::max(width_px, kMarginPx + 6.8 * static_cast<double>(line.size()) + 8.0);
  }

  // The legend's keys, in the order they are drawn; only what the picture holds.
  std::vector<Key> keys;
  keys.push_back({lineKey(kTrueWall, 4, ""), "true wall"});
  // Samples made of two lines lay the narrower colour over the black one, as the picture does
  // along a true wall.
  if (!p.agreed_walls.empty()) {
    keys.push_back(
        {lineKey(kTrueWall, 4, "") + lineKey(kAgreedWall, 1.6, ""), "wall the program recorded"});
  }
  if (!p.phantom_walls.empty()) {
    keys.push_back({lineKey(kPhantomWall, 3, ""), "recorded, but no wall there"});
  }
  if (!p.missed_walls.empty()) {
    keys.push_back({lineKey(kTrueWall, 4, "") + lineKey(kMissedWall, 2.5, "3 2"),
                    "wall the program did not record"});
  }
  if (!p.exploration.empty()) keys.push_back({lineKey(kExploration, 2, ""), "path exploring"});
  if (!p.route.empty()) keys.push_back({lineKey(kRoute, 2.5, ""), "path on the route"});
  if (!p.odometry.empty()) keys.push_back({lineKey(kOdometry, 1.5, "4 3"), p.odometry_label});
  if (p.start) {
    keys.push_back(
        {"<circle cx=\"10\" cy=\"6\" r=\"5\" fill=\"#dfd\" stroke=\"#080\" "
         "stroke-width=\"2\"/>",
         "start"});
  }
  if (p.goal) {
    keys.push_back(
        {"<rect x=\"4\" y=\"0\" width=\"12\" height=\"12\" fill=\"#fdd\" "
         "stroke=\"#c00\" stroke-width=\"2\"/>",
         "goal"});
  }
  if (!p.collisions_mm.empty()) {
    keys.push_back({"<path d=\"" + crossPath(10, 6, 4) + "\" stroke=\"" + kCollision +
                        "\" stroke-width=\"2\"/>",
                    "collision"});
  }
  if (p.end_mm) {
    keys.push_back(
        {"<path d=\"" + arrowPath(10, 6, 0, 7) + "\" fill=\"#000\"/>", "where it ended"});
  }
  auto keyWidth = [](const Key& k) { return 30 + 6.2 * static_cast<double>(k.label.size()); };
  // This must come before the keys are split into rows: it makes the widest key fit a row by
  // itself, and the width is final from here on.
  for (const Key& k : keys) width_px = std::max(width_px, kMarginPx + keyWidth(k) + 8);
  // Rows of keys as wide as the picture.
  std::vector<std::vector<const Key*>> rows(1);
  double row_width = 0;
  for (const Key& k : keys) {
    const double key_width = keyWidth(k);
    // At a width of 480 the limit is 472, so a key of 60 after a row of 400 starts a new one (28 +
    // 400 + 60 = 488). The test for a row already begun keeps the first key from leaving an empty
    // row.
    if (row_width > 0 && kMarginPx + row_width + key_width > width_px - 8) {
      rows.emplace_back();
      row_width = 0;
    }
    // The rows point into `keys`, which must not grow or move from here until the legend is
    // written.
    rows.back().push_back(&k);
    row_width += key_width;
  }
  // Rows count upwards, so the lower edge of the lowest row is the bottom of the maze.
  const double maze_bottom = c.py(from.y);
  // The gap holds the column numbers, whose baseline is at most 12 + 4 = 16 px below the maze.
  const double legend_top = maze_bottom + 22.0;
  const double height_px = legend_top + kLegendRowPx * static_cast<double>(rows.size()) + 6.0;

  std::string out;
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width_px) + "\" height=\"" +
         number(height_px) + "\" viewBox=\"0 0 " + number(width_px) + " " + number(height_px) +
         "\" font-family=\"sans-serif\">\n";
  if (!p.title.empty()) out += "<title>" + escapedMarkup(p.title) + "</title>\n";
  // An SVG has no background of its own, so the page would show through without this.
  out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";

  out += "<g class=\"caption\" font-size=\"12\">\n";
  for (size_t i = 0; i < p.caption.size(); ++i) {
    out += "<text x=\"" + number(kMarginPx) + "\" y=\"" +
           number(4.0 + kCaptionLinePx * static_cast<double>(i + 1)) + "\">" +
           escapedMarkup(p.caption[i]) + "</text>\n";
  }
  out += "</g>\n";

  // Cell coordinates: columns below the maze, rows to its left.
  const double font_px = std::clamp(cell_px * 0.42, 8.0, 12.0);
  out += "<g class=\"axes\" font-size=\"" + number(font_px) +
         "\" fill=\"#555\" text-anchor=\"middle\">\n";
  for (int x = from.x; x <= to.x; ++x) {
    out += "<text x=\"" + number(c.px(x + 0.5)) + "\" y=\"" + number(maze_bottom + font_px + 4) +
           "\">" + std::to_string(x) + "</text>\n";
  }
  for (int y = from.y; y <= to.y; ++y) {
    // The y of a text is its baseline; a third of the font size further down brings the digits to
    // about the middle of the row.
    out += "<text x=\"" + number(kMarginPx / 2) + "\" y=\"" + number(c.py(y + 0.5) + font_px / 3) +
           "\">" + std::to_string(y) + "</text>\n";
  }
  out += "</g>\n";

  // Posts, then the start and goal cells under the walls.
  out += "<g class=\"posts\" fill=\"#999\">\n";
  // There is one more lattice line than there are cells: an area of 4 x 4 gets 25 posts.
  for (int i = from.x; i <= to.x + 1; ++i) {
    for (int j = from.y; j <= to.y + 1; ++j) {
      out += "<circle cx=\"" + number(c.px(i)) + "\" cy=\"" + number(c.py(j)) + "\" r=\"1.5\"/>\n";
    }
  }
  out += "</g>\n";
  const double inset = cell_px * 0.15;
  if (p.goal && c.holds(*p.goal)) {
    // A rect is placed by its top left corner, hence the lattice line above the cell, y + 1. In a
    // cell of 40 px it starts 6 px in and is 28 px wide.
    out += "<rect class=\"goal\" x=\"" + number(c.px(p.goal->x) + inset) + "\" y=\"" +
           number(c.py(p.goal->y + 1) + inset) + "\" width=\"" + number(cell_px - 2 * inset) +
           "\" height=\"" + number(cell_px - 2 * inset) +
           "\" fill=\"#fdd\" stroke=\"#c00\" stroke-width=\"2\"/>\n";
  }
  // Written after the goal, so the circle stays visible when both share a cell.
  if (p.start && c.holds(*p.start)) {
    out += "<circle class=\"start\" cx=\"" + number(c.px(p.start->x + 0.5)) + "\" cy=\"" +
           number(c.py(p.start->y + 0.5)) + "\" r=\"" + number(cell_px * 0.3) +
           "\" fill=\"#dfd\" stroke=\"#080\" stroke-width=\"2\"/>\n";
  }

  // The true walls of the drawn cells, each edge once.
  std::vector<CellSide> true_walls;
  for (int x = from.x; x <= to.x; ++x) {
    for (int y = from.y; y <= to.y; ++y) {
      if (maze.wall({x, y}, Side::South)) true_walls.push_back({{x, y}, Side::South});
      if (maze.wall({x, y}, Side::West)) true_walls.push_back({{x, y}, Side::West});
      // A cell's north edge is the south edge of the cell above, and its east edge the west edge
      // of the next one, so only the top row and the last column add these.
      if (y == to.y && maze.wall({x, y}, Side::North)) true_walls.push_back({{x, y}, Side::North});
      if (x == to.x && maze.wall({x, y}, Side::East)) true_walls.push_back({{x, y}, Side::East});
    }
  }
  wallGroup(out, c, true_walls,
            "class=\"true-walls\" stroke=\"" + std::string(kTrueWall) +
                "\" stroke-width=\"4\" stroke-linecap=\"square\"");
  // The order matters from here: at 1.6 px over the 4 px true wall, the black still shows on both
  // sides. The dashes of the missed walls let it show through in the same way.
  wallGroup(out, c, p.agreed_walls,
            "class=\"recorded-walls\" stroke=\"" + std::string(kAgreedWall) +
                "\" stroke-width=\"1.6\" stroke-linecap=\"round\"");
  wallGroup(out, c, p.missed_walls,
            "class=\"missed-walls\" stroke=\"" + std::string(kMissedWall) +
                "\" stroke-width=\"2.5\" stroke-dasharray=\"3 2\"");
  wallGroup(out, c, p.phantom_walls,
            "class=\"phantom-walls\" stroke=\"" + std::string(kPhantomWall) +
                "\" stroke-width=\"3\" stroke-linecap=\"round\"");

  // A path that strays (the odometry of a robot that lost its way) stays over the maze,
  // clear of the caption and the legend.
  const double slack = cell_px / 2;
  // The clip reaches half a cell beyond the area on each side, so marks at the outer walls are not
  // cut off at the edge.
  out += "<clipPath id=\"maze-area\"><rect x=\"" + number(c.px(from.x) - slack) + "\" y=\"" +
         number(c.py(to.y + 1) - slack) + "\" width=\"" + number(w * cell_px + 2 * slack) +
         "\" height=\"" + number(h * cell_px + 2 * slack) + "\"/></clipPath>\n";
  out += "<g clip-path=\"url(#maze-area)\">\n";
  paths(out, p.exploration, p.cell_pitch_mm, c,
        "class=\"exploration-path\" fill=\"none\" stroke=\"" + std::string(kExploration) +
            "\" stroke-width=\"2\"");
  paths(out, p.route, p.cell_pitch_mm, c,
        "class=\"route-path\" fill=\"none\" stroke=\"" + std::string(kRoute) +
            "\" stroke-width=\"2.5\"");
  paths(out, p.odometry, p.cell_pitch_mm, c,
        "class=\"odometry-path\" fill=\"none\" stroke=\"" + std::string(kOdometry) +
            "\" stroke-width=\"1.5\" stroke-dasharray=\"4 3\"");
  // The arrow grows with the cells but keeps a radius of at least 6 px; at 12 px a cell, 0.28 of
  // it would be only 3.4.
  if (p.end_mm) {
    out += "<path class=\"end\" d=\"" +
           arrowPath(c.mmX(p.end_mm->x, p.cell_pitch_mm), c.mmY(p.end_mm->y, p.cell_pitch_mm),
                     p.end_heading_deg, std::max(6.0, cell_px * 0.28)) +
           "\" fill=\"#000\" fill-opacity=\"0.8\"/>\n";
  }

  // Last in the clipped group, so the crosses lie over the paths and the arrow.
  for (Vec2 hit : p.collisions_mm) {
    out += "<path class=\"collision\" d=\"" +
           crossPath(c.mmX(hit.x, p.cell_pitch_mm), c.mmY(hit.y, p.cell_pitch_mm), 5) +
           "\" stroke=\"" + kCollision + "\" stroke-width=\"2.5\"/>\n";
  }
  out += "</g>\n";

  out += "<g class=\"legend\" font-size=\"11\">\n";
  for (size_t r = 0; r < rows.size(); ++r) {
    double x = kMarginPx;
    const double y = legend_top + kLegendRowPx * static_cast<double>(r);
    for (const Key* k : rows[r]) {
      out += "<g transform=\"translate(" + number(x) + "," + number(y) + ")\">" + k->mark +
             "<text x=\"24\" y=\"10\">" + escapedMarkup(k->label) + "</text></g>\n";
      // Advances by the same estimate that split the rows, which keeps each row within the width.
      x += keyWidth(*k);
    }
  }
  out += "</g>\n";
  out += "</svg>\n";
  return out;
}

}  // namespace sim
