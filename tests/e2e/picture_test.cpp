// The picture of a run: well-formed SVG holding the true walls, the program's walls against
// them, the paths of each phase and the odometry, start, goal, collisions, the end, a
// caption and a legend; a training maze drawn alone. Read as XML, not as pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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

// A node of the parsed tree, which owns its children by value. The search helpers below return
// pointers into that tree, so they hold only while the root element stays alive and unchanged.
struct Element {
  std::string name;
  std::map<std::string, std::string> attrs;
  std::vector<Element> children;
  std::string text;  // its own text, entities decoded
};

// Just enough XML for the picture: elements, quoted attributes, text, comments and the
// declaration. Anything else, or a tag closed out of order, is not well-formed.
class XmlReader {
 public:
  explicit XmlReader(std::string text) : s_(std::move(text)) {}

  // Accepts exactly one root element, with declarations, comments and white space around it.
  // Anything left over after the root, such as a second element or stray text, gives nullopt.
  std::optional<Element> document() {
    skipMisc();
    Element root;
    if (!element(root)) return std::nullopt;
    skipMisc();
    if (at_ != s_.size()) return std::nullopt;
    return root;
  }

 private:
  // Reads one element by recursive descent, starting at its '<' and stopping just past its end.
  // After a false result both the position and `e` are left part way, so callers give up on the
  // whole document instead of trying something else.
  bool element(Element& e) {
    if (!take('<') || !name(e.name)) return false;
    while (true) {
      space();
      // A self-closing tag is complete here: it has neither content nor a closing tag to look for.
      if (take('/')) return take('>');
      if (take('>')) break;
      std::string key, value;
      // The comma operators skip white space on both sides of '=', so x = "1" reads the same as
      // x="1".
      if (!name(key) || (space(), !take('=')) || (space(), !quoted(value))) return false;
      if (!e.attrs.emplace(key, value).second) return false;  // an attribute given twice
    }
    while (true) {
      // Text on either side of a child is joined in one string: a<b/>c inside an element leaves it
      // with the text "ac".
      while (at_ < s_.size() && s_[at_] != '<') {
        if (s_[at_] == '&') {
          if (!entity(e.text)) return false;
          continue;
        }
        e.text += s_[at_++];
      }
      // Comments and closing tags also begin with '<', so both are ruled out before the character
      // is taken as the start of a child.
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
      // The input ended before this element's closing tag. The comparisons above are still valid
      // at that point, as they see an empty remainder and do not match.
      if (at_ >= s_.size()) return false;
      e.children.emplace_back();
      if (!element(e.children.back())) return false;
    }
  }

  // Takes the longest run of name characters, and fails if there are none. The cast to unsigned
  // char matters because std::isalnum is undefined for negative values, which a plain char can
  // hold for non-ASCII bytes.
  bool name(std::string& out) {
    const size_t from = at_;
    while (at_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[at_])) ||
                               s_[at_] == '-' || s_[at_] == '_' || s_[at_] == ':')) {
      ++at_;
    }
    out = s_.substr(from, at_ - from);
    return !out.empty();
  }
  // The value runs to the next quote of the same kind, so the other kind may stand inside it. A
  // raw '<' makes it fail, and entities are left as written, unlike in element text.
  bool quoted(std::string& out) {
    if (at_ >= s_.size() || (s_[at_] != '"' && s_[at_] != '\'')) return false;
    const char q = s_[at_++];
    const size_t end = s_.find(q, at_);
    if (end == std::string::npos) return false;
    out = s_.substr(at_, end - at_);
    at_ = end + 1;
    return out.find('<') == std::string::npos;
  }
  // Decodes the reference that starts at the current '&' and appends the result to `text`. An
  // unknown name, or an '&' with no ';' after it, fails the document.
  bool entity(std::string& text) {
    const size_t end = s_.find(';', at_);
    if (end == std::string::npos) return false;
    const std::string e = s_.substr(at_, end - at_ + 1);
    static const std::map<std::string, std::string> named = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
    if (const auto it = named.find(e); it != named.end()) {
      // Decimal references only: in "&#59;" the first non-digit from index 2 is the ';' at index
      // 4, the last character, and stoi reads 59 and stops there. The size check turns away "&#;",
      // which has no digits.
      text += it->second;
    } else if (e.size() > 3 && e[1] == '#' &&
               e.find_first_not_of("0123456789", 2) == e.size() - 1) {
      text += static_cast<char>(std::stoi(e.substr(2)));
    } else {
      return false;
    }
    at_ = end + 1;
    return true;
  }
  // Expects to stand on "<!--"; the search starts four characters on, so the opening's own dashes
  // cannot count as part of the end.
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
        // An unclosed comment leaves the position on its '<', where document() then fails, either
        // for want of a root or for leftover input.
        if (!comment()) return;
      } else {
        return;
      }
    }
  }
  void space() {
    while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
  }
  // Moves on only when the character matches, so a caller can try one alternative after another
  // from the same place.
  bool take(char c) {
    if (at_ < s_.size() && s_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  std::string s_;
  // Index of the next unread character. It may equal the size but never pass it, since compare()
  // and substr() throw beyond the end.
  size_t at_ = 0;
};

// Depth first in document order, the element itself included. The whole attribute must equal
// `cls`, so an element with class="a b" is not found under "a". Returns null when nothing matches.
const Element* findByClass(const Element& e, const std::string& cls) {
  const auto it = e.attrs.find("class");
  if (it != e.attrs.end() && it->second == cls) return &e;
  for (const Element& child : e.children) {
    if (const Element* found = findByClass(child, cls)) return found;
  }
  return nullptr;
}

// A missing attribute or one that does not start with a number throws, so use it on elements known
// to carry the attribute.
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
    // Ordering the ends makes direction irrelevant: a line from (16,0) to (0,0) is stored as
    // (0,0), (16,0). As this is a set, a line drawn twice counts once.
    out.insert(std::minmax(a, b));
  }
  return out;
}

// Splits the attribute at white space, then each pair at its comma: "1.5,2 3,4" gives (1.5, 2) and
// (3, 4).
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
  // Neighbouring cells share an edge, so counting all four sides would count inner walls twice.
  // With every wall present, a 3 x 3 maze gives 9 x 2 + 3 + 3 = 24.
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

// A file that cannot be opened reads as empty text, which the XML reader then refuses, so a
// picture that was not written shows up as not well-formed.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Goes on below a match too, and keeps document order, which lets the tests take front() and
// back() as the first and last stretch of a path.
void findAllByClass(const Element& e, const std::string& cls, std::vector<const Element*>& out) {
  const auto it = e.attrs.find("class");
  if (it != e.attrs.end() && it->second == cls) out.push_back(&e);
  for (const Element& child : e.children) findAllByClass(child, cls, out);
}

std::vector<const Element*> allByClass(const Element& root, const std::string& cls) {
  std::vector<const Element*> out;
  findAllByClass(root, cls, out);
  return out;
}

// The text of every <text> element below `e`, in order.
std::string textOf(const Element& e) {
  // Each child's text is followed by a newline, so a label holding just 10 comes out as "10\n",
  // which can be searched for without matching 100.
  std::string out = e.text;
  for (const Element& child : e.children) out += textOf(child) + "\n";
  return out;
}

// The root is empty when the picture could not be parsed, so each test asserts it before use.
struct Picture {
  std::optional<Element> root;
  SimRun run;
};

// Runs the simulator with `--svg` added and parses what it wrote. The checks are EXPECT, since
// gtest's ASSERT macros cannot be used in a function that returns a value; a failure here does not
// stop the calling test.
Picture pictureOf(const std::vector<std::string>& args, int exit_status, const std::string& tag) {
  const std::string svg = testFile(tag + ".svg");
  std::vector<std::string> with_svg = args;
  with_svg.insert(with_svg.end(), {"--svg", svg});
  Picture p;
  p.run = runMazeSim(with_svg, tag);
  EXPECT_EQ(p.run.exit_status, exit_status) << p.run.err;
  const std::string text = readFile(svg);
  p.root = XmlReader(text).document();
  EXPECT_TRUE(p.root.has_value()) << "not well-formed:\n" << text.substr(0, 500);
  return p;
}

// A group that is absent gives the same empty set as one without lines, so a test for no missed or
// phantom walls passes either way.
std::set<Segment> segmentsOf(const Element& root, const std::string& cls) {
  const Element* g = findByClass(root, cls);
  return g == nullptr ? std::set<Segment>() : segments(*g);
}

TEST(RunPicture, ShowsTheMazeTheProgramsWallsAndThePathsOfEachPhase) {
  const std::string maze_file = dataFile("hook-3x3.txt");
  const sim::Expected<sim::Maze> maze = sim::readMazeFile(maze_file);
  ASSERT_TRUE(maze) << maze.message();
  const Picture p = pictureOf({"--maze", maze_file, "--goal", "2,2"}, 0, "run");
  ASSERT_TRUE(p.root.has_value());
  const Element& root = *p.root;
  EXPECT_EQ(root.name, "svg");
  EXPECT_EQ(root.attrs.at("xmlns"), "http://www.w3.org/2000/svg");

  const std::set<Segment> true_walls = segmentsOf(root, "true-walls");
  // The set holds distinct edges and wallEdges() counts each edge once, so the two agree only if
  // no wall is left out or drawn in pieces.
  EXPECT_EQ(static_cast<int>(true_walls.size()), wallEdges(*maze));
  // Every cell was explored and the ideal robot never lost its place: the program's walls
  // are the true walls, none missed, none where there is none.
  EXPECT_EQ(segmentsOf(root, "recorded-walls"), true_walls);
  EXPECT_TRUE(segmentsOf(root, "missed-walls").empty());
  EXPECT_TRUE(segmentsOf(root, "phantom-walls").empty());

  const Element* start = findByClass(root, "start");
  const Element* goal = findByClass(root, "goal");
  const auto exploring = allByClass(root, "exploration-path");
  const auto route = allByClass(root, "route-path");
  const auto odometry = allByClass(root, "odometry-path");
  // The pointers and the front() and back() calls below rely on this check; it has to stay ahead
  // of them.
  ASSERT_TRUE(start && goal && !exploring.empty() && !route.empty() && !odometry.empty());
  const auto first = points(*exploring.front());
  EXPECT_NEAR(first.front().first, number(*start, "cx"), 0.5);
  EXPECT_NEAR(first.front().second, number(*start, "cy"), 0.5);
  EXPECT_NEAR(points(*odometry.front()).front().first, first.front().first, 0.5);
  // The route ends inside the goal's square.
  const auto last = points(*route.back()).back();
  const double gx = number(*goal, "x"), gy = number(*goal, "y");
  EXPECT_GE(last.first, gx);
  EXPECT_LE(last.first, gx + number(*goal, "width"));
  EXPECT_GE(last.second, gy);
  EXPECT_LE(last.second, gy + number(*goal, "height"));
  EXPECT_EQ(allByClass(root, "end").size(), 1u);
  EXPECT_TRUE(allByClass(root, "collision").empty());

  const std::string caption = textOf(*findByClass(root, "caption"));
  EXPECT_NE(caption.find("hook-3x3.txt, seed 1, robot ideal-io8, IO 8"), std::string::npos)
      << caption;
  EXPECT_NE(caption.find("reached the goal 2,2"), std::string::npos) << caption;
  const std::string legend = textOf(*findByClass(root, "legend"));
  for (const char* key :
       {"true wall", "wall the program recorded", "path exploring", "path on the route",
        "restarted where the robot was put on the grid", "start", "goal", "where it ended"}) {
    EXPECT_NE(legend.find(key), std::string::npos) << key << " in " << legend;
  }
}

TEST(RunPicture, ShowsThePartialMapOfARunCutShort) {
  const Picture p = pictureOf({"--goal", "5,5", "--max-sim-seconds", "20"}, 75, "cut");
  ASSERT_TRUE(p.root.has_value());
  const Element& root = *p.root;
  // No maze is named in the arguments, so the drawing is held against the built-in one.
  EXPECT_EQ(static_cast<int>(segmentsOf(root, "true-walls").size()), wallEdges(sim::builtinMaze()));
  // The walls recorded so far are drawn, all true; the start cell's south wall, which only
  // the second exploration senses, is not recorded yet.
  const std::set<Segment> recorded = segmentsOf(root, "recorded-walls");
  EXPECT_FALSE(recorded.empty());
  EXPECT_TRUE(segmentsOf(root, "phantom-walls").empty());
  EXPECT_FALSE(segmentsOf(root, "missed-walls").empty());
  // Checks the positions themselves, independently of whether the picture sorted any wall into its
  // phantom group.
  for (const Segment& s : recorded) EXPECT_TRUE(segmentsOf(root, "true-walls").contains(s));
  EXPECT_TRUE(allByClass(root, "route-path").empty());
  const std::string caption = textOf(*findByClass(root, "caption"));
  EXPECT_NE(caption.find("cut short at the simulated-time cap (exit 75)"), std::string::npos)
      << caption;
}

TEST(RunPicture, MarksEveryCollisionAndTheRealisticRobotsOdometryFromTheStart) {
  const Picture p =
      pictureOf({"--robot", "realistic", "--seed", "2", "--goal", "3,3"}, 3, "collided");
  ASSERT_TRUE(p.root.has_value());
  EXPECT_EQ(static_cast<int>(allByClass(*p.root, "collision").size()),
            p.run.summary["collisions"].get<int>());
  // Without this the comparison above would also hold for a run with no collision at all, and the
  // marks would go untested.
  EXPECT_GE(allByClass(*p.root, "collision").size(), 1u);
  // No settles: one stretch of odometry.
  EXPECT_EQ(allByClass(*p.root, "odometry-path").size(), 1u);
  const std::string legend = textOf(*findByClass(*p.root, "legend"));
  EXPECT_NE(legend.find("believed), from the start"), std::string::npos) << legend;
  EXPECT_NE(legend.find("collision"), std::string::npos) << legend;
}

TEST(RunPicture, DrawsATrainingMazeAlone) {
  const std::string maze = sharedMaze("training-10x5-test1.txt");
  SKIP_WITHOUT_CONTEST_MAZE(maze);
  const Picture p = pictureOf({"--maze", maze, "--goal", "9,4"}, 0, "training");
  ASSERT_TRUE(p.root.has_value());
  // Ten columns and five rows of coordinates, not the sixteen of the file's grid.
  const Element* axes = findByClass(*p.root, "axes");
  ASSERT_NE(axes, nullptr);
  // One child for each coordinate label: 10 columns + 5 rows = 15, where a 16 x 16 grid would give
  // 32.
  EXPECT_EQ(axes->children.size(), 15u);
  EXPECT_EQ(textOf(*axes).find("10\n"), std::string::npos);
}

}  // namespace
}  // namespace e2e
