// A malformed maze file ends the run before the program starts, with exit status 65, the
// file, line and column in the message, the formats a maze file may have, and a summary
// all the same.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "sim/world/maze_files.h"
#include "tests/e2e/maze_sim_run.h"

namespace e2e {
namespace {

// Line and column count from 1. The reason is matched as the exact text between the position and
// the list of formats, so rewording a message in the reader means changing it here too.
struct Malformed {
  const char* name;
  const char* text;
  int line;
  int column;
  const char* why;
};

void PrintTo(const Malformed& c, std::ostream* os) {
  *os << c.name;
}

class MalformedMaze : public testing::TestWithParam<Malformed> {};

// Checks the same failure in three places: the message, the launcher's last line and the summary.
// The empty standard output shows that the program under simulation printed nothing.
TEST_P(MalformedMaze, EndsWithStatus65AndSaysWhere) {
  const Malformed& c = GetParam();
  const std::string file = writeTestFile("maze.txt", c.text);
  const SimRun run = runMazeSim({"--maze", file, "--target", "1,1"}, "run");
  EXPECT_EQ(run.exit_status, 65) << run.err;
  EXPECT_EQ(run.out, "");
  // The path appears as it was given on the command line, followed by the position, as in
  // "maze.txt:1:5" after the folder.
  const std::string where = file + ":" + std::to_string(c.line) + ":" + std::to_string(c.column);
  // The fault, then the formats a maze file may have.
  EXPECT_NE(run.err.find("maze-sim: malformed maze file " + where + ": " + c.why + "; " +
                         std::string(sim::kMazeFormatsRead) + "\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(lastLine(run.err).find("aborted=malformed_maze"), std::string::npos) << run.err;
  // A summary that was missing or did not parse is no object; stopping here keeps the lookups
  // below from working on one.
  ASSERT_TRUE(run.summary.is_object()) << run.err;
  EXPECT_EQ(run.summary["exit_status"], 65);
  EXPECT_TRUE(run.summary["aborted"].is_string());
}

// The column is that of the first wrong character: in "o-- o" the edge starts at column 2 and
// breaks at 4. A short line is reported one past its end, so five characters where nine are due
// give column 6. In the CRLF case the carriage returns count for nothing: the first two lines pass
// as nine characters, and the fault is the 'x' at column 9.
INSTANTIATE_TEST_SUITE_P(
    , MalformedMaze,
    testing::Values(Malformed{"EmptyFile", "", 1, 1, "empty maze file"},
                    Malformed{"NoPostAtTheCorner", "o---x\n|   |\no---o\n", 1, 5,
                              "expected a post 'o', found 'x'"},
                    Malformed{"BrokenEdge", "o-- o\n|   |\no---o\n", 1, 4,
                              "expected \"---\" or three spaces between posts, found ' '"},
                    Malformed{"OpenOuterWall", "o---o\n    |\no---o\n", 2, 1,
                              "the outer wall is open here"},
                    Malformed{"StrayMarkInACell", "o---o\n| x |\no---o\n", 2, 3,
                              "expected 'S', 'G' or a space, found 'x'"},
                    Malformed{"ShortLastLine", "o---o---o\n|       |\no---o\n", 3, 6,
                              "line ends early: expected 9 characters"},
                    Malformed{"RowWithoutItsSouthEdge", "o---o\n|   |\n", 2, 1,
                              "expected an odd number of lines, two per row plus one"},
                    Malformed{"CrlfFileWithABadLine", "o---o---o\r\n|   |   |\r\no---o---x\r\n", 3,
                              9, "expected a post 'o', found 'x'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
