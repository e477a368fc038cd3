// The SVG of a run drawn from its parts: every kind of mark in its own class with a key in
// the legend, north up, cell coordinates, only the cells asked for, outside text escaped.
#include <gtest/gtest.h>

#include <string>

#include "sim/report/maze_svg.h"
#include "sim/world/builtin_maze.h"

namespace sim {
namespace {

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The text of the group with the given class, groups inside it included.
std::string group(const std::string& svg, const std::string& cls) {
  const size_t start = svg.find("<g class=\"" + cls + "\"");
  if (start == std::string::npos) return {};
  int depth = 0;
  for (size_t at = start; at < svg.size(); ++at) {
    if (svg.compare(at, 2, "<g") == 0) ++depth;
    if (svg.compare(at, 4, "</g>") == 0 && --depth == 0) return svg.substr(start, at - start);
  }
  return {};
}

size_t linesIn(const std::string& svg, const std::string& cls) {
  return count(group(svg, cls), "<line ");
}

// Every mark a picture can hold, on a maze of two cells with one interior wall.
MazePicture everything() {
  MazePicture p;
  p.cell_pitch_mm = 300;
  p.agreed_walls = {{{0, 0}, Side::East}, {{1, 0}, Side::South}};
  p.phantom_walls = {{{1, 0}, Side::North}};
  p.missed_walls = {{{0, 0}, Side::West}};
  p.exploration = {{{150, 150}, {150, 150.01}, {450, 150}}};
  p.route = {{{450, 150}, {150, 150}}, {{150, 150}, {160, 150}}};
  p.odometry = {{{150, 150}, {440, 160}}};
  p.odometry_label = "odometry <believed>";
  p.collisions_mm = {{300, 150}};
  p.end_mm = Vec2{150, 150};
  p.start = Cell{0, 0};
  p.goal = Cell{1, 0};
  p.title = "run <1> & \"more\"";
  p.caption = {"maze 'x' <y>", "reached"};
  return p;
}

Maze twoCells() {
  Maze maze(2, 1);
  maze.setWall({0, 0}, Side::East, true);
  return maze;
}

TEST(MazeSvg, DrawsEveryMarkInItsClassWithItsKey) {
  const std::string svg = renderSvg(twoCells(), everything());
  EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
  EXPECT_TRUE(svg.ends_with("</svg>\n"));
  EXPECT_EQ(linesIn(svg, "true-walls"), 7u);  // six outer edges and the interior wall
  EXPECT_EQ(linesIn(svg, "recorded-walls"), 2u);
  EXPECT_EQ(linesIn(svg, "phantom-walls"), 1u);
  EXPECT_EQ(linesIn(svg, "missed-walls"), 1u);
  EXPECT_EQ(count(svg, "class=\"exploration-path\""), 1u);
  EXPECT_EQ(count(svg, "class=\"route-path\""), 2u);
  EXPECT_EQ(count(svg, "class=\"odometry-path\""), 1u);
  EXPECT_EQ(count(svg, "class=\"start\""), 1u);
  EXPECT_EQ(count(svg, "class=\"goal\""), 1u);
  EXPECT_EQ(count(svg, "class=\"collision\""), 1u);
  EXPECT_EQ(count(svg, "class=\"end\""), 1u);
  const std::string legend = group(svg, "legend");
  for (const char* key :
       {"true wall", "wall the program recorded", "recorded, but no wall there",
        "wall the program did not record", "path exploring", "path on the route",
        "odometry &lt;believed&gt;", ">start<", ">goal<", ">collision<", "where it ended"}) {
    EXPECT_NE(legend.find(key), std::string::npos) << key;
  }
  // Outside text cannot open an element.
  EXPECT_NE(svg.find("<title>run &lt;1&gt; &amp; &quot;more&quot;</title>"), std::string::npos);
  EXPECT_NE(group(svg, "caption").find("maze &#39;x&#39; &lt;y&gt;"), std::string::npos);
  // The near-duplicate point adds nothing to the path.
  const size_t path = svg.find("class=\"exploration-path\"");
  const std::string points = svg.substr(path, svg.find("/>", path) - path);
  EXPECT_EQ(count(points, ","), 2u);
}

TEST(MazeSvg, AMarkThePictureLacksHasNoKey) {
  MazePicture p;
  p.start = Cell{0, 0};
  const std::string svg = renderSvg(builtinMaze(), p);
  const std::string legend = group(svg, "legend");
  EXPECT_NE(legend.find("true wall"), std::string::npos);
  EXPECT_NE(legend.find(">start<"), std::string::npos);
  for (const char* absent : {"recorded", "path", "odometry", "goal", "collision", "ended"}) {
    EXPECT_EQ(legend.find(absent), std::string::npos) << absent;
  }
  EXPECT_EQ(count(svg, "class=\"recorded-walls\""), 0u);
  EXPECT_EQ(count(svg, "<polyline"), 0u);
  EXPECT_GT(linesIn(svg, "true-walls"), 24u);
}

TEST(MazeSvg, NorthIsUpWithCellCoordinates) {
  const Maze maze(3, 2);
  MazePicture p;
  p.start = Cell{0, 0};
  p.goal = Cell{0, 1};
  const std::string svg = renderSvg(maze, p);
  auto attribute = [&](const std::string& cls, const std::string& name) {
    const size_t at = svg.find(name + "=\"", svg.find("class=\"" + cls + "\""));
    return std::stod(svg.substr(at + name.size() + 2));
  };
  EXPECT_LT(attribute("goal", "y"), attribute("start", "cy"));
  const std::string axes = group(svg, "axes");
  EXPECT_EQ(count(axes, "<text "), 5u);  // columns 0 to 2, rows 0 and 1
  for (const char* label : {">0<", ">1<", ">2<"}) EXPECT_NE(axes.find(label), std::string::npos);
}

TEST(MazeSvg, DrawsOnlyTheAreaAskedFor) {
  // A 4 x 4 grid of which the south-west 2 x 1 is drawn: its walls to the south, north and
  // west and the one between its cells; its east side is open.
  Maze maze(4, 4);
  maze.setWall({0, 0}, Side::East, true);
  maze.setWall({0, 0}, Side::North, true);
  maze.setWall({1, 0}, Side::North, true);
  maze.setWall({3, 3}, Side::West, true);
  MazePicture p;
  p.area_from = {0, 0};
  p.area_to = {1, 0};
  p.start = Cell{0, 0};
  p.goal = Cell{3, 3};  // outside: not drawn
  const std::string svg = renderSvg(maze, p);
  EXPECT_EQ(linesIn(svg, "true-walls"), 6u);
  EXPECT_EQ(count(svg, "class=\"goal\""), 0u);
  EXPECT_EQ(count(group(svg, "axes"), "<text "), 3u);  // columns 0 and 1, row 0
  EXPECT_EQ(count(group(svg, "posts"), "<circle "), 6u);
}

}  // namespace
}  // namespace sim
