// The picture of a run: well-formed SVG holding the true walls, the walls the program
// recorded, the true and the odometry path, start and target. Read as XML, not as pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sim/world/builtin_maze.h"
#include "sim/world/maze_files.h"
#include "tests/e2e/maze_sim_run.h"

namespace e2e {
namespace {

struct Element {
  std::string name;
  std::map<std::string, std::string> attrs;
  std::vector<Element> children;
};

// Just enough XML for the picture: elements, quoted attributes, text, comments and the
// declaration. Anything else, or a tag closed out of order, is not well-formed.
class XmlReader {
 public:
  explicit XmlReader(std::string text) : s_(std::move(text)) {}

  std::optional<Element> document() {
    skipMisc();
    Element root;
    if (!element(root)) return std::nullopt;
    skipMisc();
    if (at_ != s_.size()) return std::nullopt;
    return root;
  }

 private:
  bool element(Element& e) {
    if (!take('<') || !name(e.name)) return false;
    while (true) {
      space();
      if (take('/')) return take('>');
      if (take('>')) break;
      std::string key, value;
      if (!name(key) || (space(), !take('=')) || (space(), !quoted(value))) return false;
      if (!e.attrs.emplace(key, value).second) return false;  // an attribute given twice
    }
    while (true) {
      while (at_ < s_.size() && s_[at_] != '<') {
        if (s_[at_] == '&' && !entity()) return false;
        ++at_;
      }
      if (s_.compare(at_, 4, "<!--") == 0) {
        if (!comment()) return false;
        continue;
      }
      if (s_.compare(at_, 2, "</") == 0) {
        at_ += 2;
        std::string closing;
        if (!name(closing) || closing != e.name) return false;
        space();
        return take('>');
      }
      if (at_ >= s_.size()) return false;
      e.children.emplace_back();
      if (!element(e.children.back())) return false;
    }
  }

  bool name(std::string& out) {
    const size_t from = at_;
    while (at_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[at_])) ||
                               s_[at_] == '-' || s_[at_] == '_' || s_[at_] == ':')) {
      ++at_;
    }
    out = s_.substr(from, at_ - from);
    return !out.empty();
  }
  bool quoted(std::string& out) {
    if (at_ >= s_.size() || (s_[at_] != '"' && s_[at_] != '\'')) return false;
    const char q = s_[at_++];
    const size_t end = s_.find(q, at_);
    if (end == std::string::npos) return false;
    out = s_.substr(at_, end - at_);
    at_ = end + 1;
    return out.find('<') == std::string::npos;
  }
  bool entity() {
    const size_t end = s_.find(';', at_);
    if (end == std::string::npos) return false;
    const std::string e = s_.substr(at_, end - at_ + 1);
    return e == "&amp;" || e == "&lt;" || e == "&gt;" || e == "&quot;" || e == "&apos;";
  }
  bool comment() {
    const size_t end = s_.find("-->", at_ + 4);
    if (end == std::string::npos) return false;
    at_ = end + 3;
    return true;
  }
  void skipMisc() {
    while (true) {
      space();
      if (s_.compare(at_, 5, "<?xml") == 0) {
        const size_t end = s_.find("?>", at_);
        at_ = end == std::string::npos ? s_.size() : end + 2;
      } else if (s_.compare(at_, 4, "<!--") == 0) {
        if (!comment()) return;
      } else {
        return;
      }
    }
  }
  void space() {
    while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
  }
  bool take(char c) {
    if (at_ < s_.size() && s_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  std::string s_;
  size_t at_ = 0;
};

const Element* findByClass(const Element& e, const std::string& cls) {
  const auto it = e.attrs.find("class");
  if (it != e.attrs.end() && it->second == cls) return &e;
  for (const Element& child : e.children) {
    if (const Element* found = findByClass(child, cls)) return found;
  }
  return nullptr;
}

double number(const Element& e, const char* attr) {
  return std::stod(e.attrs.at(attr));
}

using Segment = std::pair<std::pair<double, double>, std::pair<double, double>>;

// A group's lines, each with its end points in one order.
std::set<Segment> segments(const Element& group) {
  std::set<Segment> out;
  for (const Element& line : group.children) {
    if (line.name != "line") continue;
    std::pair<double, double> a{number(line, "x1"), number(line, "y1")};
    std::pair<double, double> b{number(line, "x2"), number(line, "y2")};
    out.insert(std::minmax(a, b));
  }
  return out;
}

std::vector<std::pair<double, double>> points(const Element& polyline) {
  std::vector<std::pair<double, double>> out;
  std::istringstream in(polyline.attrs.at("points"));
  std::string pair;
  while (in >> pair) {
    const size_t comma = pair.find(',');
    out.emplace_back(std::stod(pair.substr(0, comma)), std::stod(pair.substr(comma + 1)));
  }
  return out;
}

// Each wall edge of the maze once: the north and east sides of every cell, and the south
// and west outer edges.
int wallEdges(const sim::Maze& maze) {
  int n = 0;
  for (int x = 0; x < maze.width(); ++x) {
    for (int y = 0; y < maze.height(); ++y) {
      n += maze.wall({x, y}, sim::Side::North) + maze.wall({x, y}, sim::Side::East);
    }
    n += maze.wall({x, 0}, sim::Side::South);
  }
  for (int y = 0; y < maze.height(); ++y) n += maze.wall({0, y}, sim::Side::West);
  return n;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<Element> pictureOf(const std::vector<std::string>& args, int exit_status,
                                 const std::string& tag) {
  const std::string svg = testFile(tag + ".svg");
  std::vector<std::string> with_svg = args;
  with_svg.insert(with_svg.end(), {"--svg", svg});
  const SimRun run = runMazeSim(with_svg, tag);
  EXPECT_EQ(run.exit_status, exit_status) << run.err;
  const std::string text = readFile(svg);
  std::optional<Element> root = XmlReader(text).document();
  EXPECT_TRUE(root.has_value()) << "not well-formed:\n" << text.substr(0, 500);
  return root;
}

TEST(RunPicture, ShowsTheMazeTheRecordedWallsAndBothPaths) {
  const std::string maze_file = dataFile("hook-3x3.txt");
  const sim::Expected<sim::Maze> maze = sim::readMazeFile(maze_file);
  ASSERT_TRUE(maze) << maze.message();
  const auto root = pictureOf({"--maze", maze_file, "--goal", "2,2"}, 0, "run");
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(root->name, "svg");
  EXPECT_EQ(root->attrs.at("xmlns"), "http://www.w3.org/2000/svg");

  const Element* true_walls = findByClass(*root, "true-walls");
  const Element* recorded = findByClass(*root, "recorded-walls");
  ASSERT_TRUE(true_walls && recorded);
  EXPECT_EQ(static_cast<int>(segments(*true_walls).size()), wallEdges(*maze));
  // Every cell was explored, so the program recorded exactly the true walls.
  EXPECT_EQ(segments(*recorded), segments(*true_walls));

  const Element* start = findByClass(*root, "start");
  const Element* target = findByClass(*root, "target");
  const Element* true_path = findByClass(*root, "true-path");
  const Element* odometry = findByClass(*root, "odometry-path");
  ASSERT_TRUE(start && target && true_path && odometry);
  const auto path = points(*true_path);
  ASSERT_GE(path.size(), 2u);
  EXPECT_NEAR(path.front().first, number(*start, "cx"), 0.5);
  EXPECT_NEAR(path.front().second, number(*start, "cy"), 0.5);
  // The path ends inside the target's square.
  const double tx = number(*target, "x"), ty = number(*target, "y");
  EXPECT_GE(path.back().first, tx);
  EXPECT_LE(path.back().first, tx + number(*target, "width"));
  EXPECT_GE(path.back().second, ty);
  EXPECT_LE(path.back().second, ty + number(*target, "height"));
  const auto odo = points(*odometry);
  ASSERT_GE(odo.size(), 2u);
  EXPECT_NEAR(odo.front().first, path.front().first, 0.5);
  EXPECT_NEAR(odo.front().second, path.front().second, 0.5);
}

TEST(RunPicture, IsWrittenForARunCutShortWithoutRecordedWalls) {
  const auto root = pictureOf({"--goal", "5,5", "--max-sim-seconds", "5"}, 75, "cut");
  ASSERT_TRUE(root.has_value());
  const Element* true_walls = findByClass(*root, "true-walls");
  ASSERT_NE(true_walls, nullptr);
  EXPECT_EQ(static_cast<int>(segments(*true_walls).size()), wallEdges(sim::builtinMaze()));
  // The program never printed its report, so nothing recorded is drawn.
  const Element* recorded = findByClass(*root, "recorded-walls");
  EXPECT_TRUE(recorded == nullptr || segments(*recorded).empty());
  const Element* true_path = findByClass(*root, "true-path");
  ASSERT_NE(true_path, nullptr);
  EXPECT_GE(points(*true_path).size(), 2u);
}

}  // namespace
}  // namespace e2e
