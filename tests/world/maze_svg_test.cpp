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

// The <line> elements inside the group with the given class.
size_t linesIn(const std::string& svg, const std::string& group) {
  const size_t start = svg.find("class=\"" + group + "\"");
  if (start == std::string::npos) return 0;
  const size_t end = svg.find("</g>", start);
  return count(svg.substr(start, end - start), "<line ");
}

TEST(RunPicture, DrawsTrueAndRecordedWallsPathsStartAndTarget) {
  Maze maze(2, 1);  // two cells, one interior wall
  maze.setWall({0, 0}, Side::East, true);
  WallGrid recorded(1, 1);  // the program saw the east cell's south and east walls
  recorded.setWall({0, 0}, Side::South, true);
  recorded.setWall({0, 0}, Side::East, true);
  MazePicture p;
  p.cell_pitch_mm = 300;
  p.recorded = recorded;
  p.recorded_origin = {1, 0};
  p.true_path_mm = {{150, 150}, {150, 150.01}, {450, 150}};
  p.odometry_path_mm = {{150, 150}, {440, 160}};
  p.collisions_mm = {{300, 150}};
  p.start = Cell{0, 0};
  p.target = Cell{1, 0};
  p.title = "run <1> & \"more\"";
  const std::string svg = renderSvg(maze, p);
  EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  EXPECT_EQ(linesIn(svg, "true-walls"), 7u);  // six outer edges and the interior wall
  EXPECT_EQ(linesIn(svg, "recorded-walls"), 2u);
  EXPECT_EQ(count(svg, "class=\"true-path\""), 1u);
  EXPECT_EQ(count(svg, "class=\"odometry-path\""), 1u);
  EXPECT_EQ(count(svg, "class=\"start\""), 1u);
  EXPECT_EQ(count(svg, "class=\"target\""), 1u);
  EXPECT_EQ(count(svg, "class=\"collision\""), 1u);
  EXPECT_NE(svg.find("run &lt;1&gt; &amp; &quot;more&quot;"), std::string::npos);
  // The near-duplicate point adds nothing to the path.
  const size_t path = svg.find("class=\"true-path\"");
  const std::string points = svg.substr(path, svg.find("/>", path) - path);
  EXPECT_EQ(count(points, ","), 2u);
}

TEST(RunPicture, NorthIsUp) {
  Maze maze(1, 2);
  MazePicture p;
  p.start = Cell{0, 0};
  p.target = Cell{0, 1};
  const std::string svg = renderSvg(maze, p);
  auto attribute = [&](const std::string& cls, const std::string& name) {
    const size_t at = svg.find(name + "=\"", svg.find("class=\"" + cls + "\""));
    return std::stod(svg.substr(at + name.size() + 2));
  };
  EXPECT_LT(attribute("target", "y"), attribute("start", "cy"));
}

TEST(RunPicture, DrawsWithoutTheOptionalParts) {
  const std::string svg = renderSvg(builtinMaze(), MazePicture{});
  EXPECT_EQ(count(svg, "class=\"recorded-walls\""), 0u);
  EXPECT_EQ(count(svg, "class=\"true-path\""), 0u);
  EXPECT_GT(linesIn(svg, "true-walls"), 24u);
}

}  // namespace
}  // namespace sim
