/*
 * Checks the maze readers and writers against each other across the forms a maze can take: the
 * text drawing, the square binary, the cell bytes of any shape and the lines of six numbers. One
 * small maze drawn by hand and a few files give the known walls. Each format is read and compared
 * with them, or written out and read back. Malformed input is checked by the exact place and words
 * of its message. The tests share no state: those that need files write them to a temporary folder
 * of their own and remove it at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "contest_mazes.h"
#include "sim/world/builtin_maze.h"
#include "sim/world/flood_fill.h"
#include "sim/world/maze_files.h"
#include "sim/world/maze_generator.h"

namespace sim {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as they are on disk, which the byte-for-byte comparison of drawings
// depends on. A file that does not open reads as an empty string.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The maze a drawing or file holds; a failure to read one fails the test.
Maze parsed(std::string_view text) {
  Expected<Maze> maze = parseMazeText(text);
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
  // that returns a Maze. After a failure the caller goes on with a default Maze, so more failures
  // may follow the first; the first one holds the reader's message.
  EXPECT_TRUE(maze) << maze.message();
  return maze ? *maze : Maze();
}

Maze read(const std::string& path) {
  Expected<Maze> maze = readMazeFile(path);
  EXPECT_TRUE(maze) << maze.message();
  return maze ? *maze : Maze();
}

// A 3 x 2 maze: start in the south-west corner open only north, a goal in the north-east.
constexpr const char* kSmall =
    "o---o---o---o\n"
    "|       | G |\n"
    "o   o   o   o\n"
    "| S |       |\n"
    "o---o---o---o\n";

TEST(MazeText, ReadsWallsMarksAndRowsFromTheNorth) {
  Maze maze = parsed(kSmall);
  ASSERT_EQ(maze.width(), 3);
  ASSERT_EQ(maze.height(), 2);
  EXPECT_EQ(maze.startMarks(), (std::vector<Cell>{{0, 0}}));
  EXPECT_EQ(maze.goalMarks(), (std::vector<Cell>{{2, 1}}));
  struct Edge {
    Cell cell;
    Side side;
    bool wall;
  };
  // Cells are (x, y) with y counted from the south, so the second line of the drawing is y = 1 and
  // its G lies in (2, 1). The bar left of G is asked for from both sides, as the east of (1, 1)
  // and the west of (2, 1): one wall must answer the same for both cells.
  const Edge edges[] = {
      {{0, 0}, Side::North, false}, {{0, 0}, Side::East, true},   {{0, 0}, Side::South, true},
      {{1, 0}, Side::East, false},  {{1, 0}, Side::North, false}, {{1, 1}, Side::East, true},
      {{2, 1}, Side::West, true},   {{2, 1}, Side::South, false}, {{2, 0}, Side::North, false},
      {{0, 1}, Side::East, false},  {{2, 1}, Side::North, true},
  };
  for (const Edge& e : edges) {
    EXPECT_EQ(maze.wall(e.cell, e.side), e.wall)
        << e.cell.x << "," << e.cell.y << " side " << static_cast<int>(e.side);
  }
}

TEST(MazeText, CrlfTrailingBlanksAndFinalBlankLinesReadTheSame) {
  std::string crlf;
  for (char c : std::string(kSmall)) {
    // Every line gets two blanks and a carriage return before its newline, so trailing blanks and
    // CRLF are tried together.
    if (c == '\n') crlf += "  \r";
    crlf += c;
  }
  // Two more lines, one holding only a carriage return and one empty. If they counted as rows, the
  // drawing would have seven lines and not five.
  crlf += "\r\n\n";
  EXPECT_EQ(parsed(crlf), parsed(kSmall));
  std::string no_final_newline(kSmall);
  no_final_newline.pop_back();
  EXPECT_EQ(parsed(no_final_newline), parsed(kSmall));
}

TEST(MazeText, MalformedFilesNameLineAndColumn) {
  struct Case {
    const char* name;
    std::string text;
    int line;
    int column;
  };
  // The last two lines of a correct 3 x 2 drawing. With them the cases below have the right number
  // of lines, so the one fault in their first three lines is what gets reported.
  const std::string ok_tail = "| S |       |\no---o---o---o\n";
  // Lines and columns count from 1, and the place is the first character that does not fit. The
  // short line has 11 characters, so its fault is at column 12, one past its end. In the bad wall
  // span the two dashes at columns 6 and 7 begin a wall and the blank at 8 breaks it. Blanks after
  // the east edge are allowed, so the junk is reported at the x in column 16 and not at column 14.
  const Case cases[] = {
      {"empty", "", 1, 1},
      {"no post first", "x---o\n|   |\no---o\n", 1, 1},
      {"even line count", "o---o\n|   |\n", 2, 1},
      {"short line", "o---o---o---o\n|       | G\no   o   o   o\n" + ok_tail, 2, 12},
      {"bad wall span", "o---o---o---o\n|       | G |\no   o-- o   o\n" + ok_tail, 3, 8},
      {"bad post", "o---o---o---o\n|       | G |\no   o   *   o\n" + ok_tail, 3, 9},
      {"bad cell mark", "o---o---o---o\n|       | X |\no   o   o   o\n" + ok_tail, 2, 11},
      {"bad vertical wall", "o---o---o---o\n|   #   | G |\no   o   o   o\n" + ok_tail, 2, 5},
      {"open outer wall", "o---o   o---o\n|       | G |\no   o   o   o\n" + ok_tail, 1, 6},
      {"open west edge", "o---o---o---o\n        | G |\no   o   o   o\n" + ok_tail, 2, 1},
      {"junk after east edge", "o---o---o---o  x\n|       | G |\no   o   o   o\n" + ok_tail, 1, 16},
      {"binary garbage", std::string("\x01\x02\x03", 3), 1, 1},
  };
  for (const Case& c : cases) {
    const std::string place = std::to_string(c.line) + ", column " + std::to_string(c.column);
    const Expected<Maze> bare = parseMazeText(c.text);
    // rfind with position 0 can match only at the start, so this tests for a prefix without
    // searching the rest of the message.
    ASSERT_FALSE(bare) << c.name << ": no error";
    EXPECT_EQ(bare.message().rfind("line " + place + ": ", 0), 0u)
        << c.name << ": " << bare.message();
    // Named, the same fault reads as FILE:LINE:COLUMN.
    const Expected<Maze> named = parseMazeText(c.text, "m.txt");
    ASSERT_FALSE(named) << c.name;
    // The place itself holds no colon followed by a blank, so the first one ends it, and what
    // follows is the bare description. That must be the same whether or not a file name was given.
    const std::string tail = bare.message().substr(bare.message().find(": ") + 2);
    EXPECT_EQ(named.message(),
              "m.txt:" + std::to_string(c.line) + ":" + std::to_string(c.column) + ": " + tail)
        << c.name;
  }
}

TEST(MazeText, WritingAndReadingBackGivesTheSameMaze) {
  const Maze small = parsed(kSmall);
  // kSmall is already in the writer's own form, marks included, so the text itself can be
  // compared. For the built-in maze below only the maze is compared after the round trip.
  EXPECT_EQ(formatMazeText(small), kSmall);
  const Maze builtin = builtinMaze();
  EXPECT_EQ(parsed(formatMazeText(builtin)), builtin);
}

// The mazes of the repository's own (tests/data/world), drawn for these tests.
std::string ownMaze(const std::string& name) {
  return std::string(WORLD_DATA_DIR) + "/" + name;
}

// Every maze drawing of a folder reads, is 16 x 16 or 32 x 32, follows the contest start
// convention (the south-west cell, open only to the north) and is written back byte for
// byte. The number of drawings read.
int expectContestDrawings(const fs::path& folder) {
  // The count lets the caller tell a folder that passed from one with no drawings, where no check
  // would run at all. The folder must exist, as the iterator throws when it cannot open it.
  // Subfolders are not entered.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".txt") continue;
    ++files;
    // The checks below do not name the file themselves; the trace adds it to any failure,
    // including one from inside read().
    SCOPED_TRACE(entry.path().filename().string());
    const Maze maze = read(entry.path().string());
    EXPECT_TRUE(maze.width() == 16 || maze.width() == 32);
    EXPECT_EQ(maze.height(), maze.width());
    // The writer has a single form, so a drawing passes only if it is stored in that form: one
    // with trailing blanks would read well and still fail here.
    EXPECT_EQ(formatMazeText(maze), readAll(entry.path()));
    EXPECT_FALSE(maze.wall({0, 0}, Side::North));
    // South and west of the corner cell are outer walls, which stand in any maze, so north open
    // and east closed are enough to show that it opens only to the north.
    EXPECT_TRUE(maze.wall({0, 0}, Side::East));
  }
  return files;
}

TEST(MazeText, ReadsEveryMazeOfItsOwnAndWritesItBackByteForByte) {
  // The exact number guards against a drawing that is lost or not found. It has to change whenever
  // a .txt file is added to or taken from that folder.
  EXPECT_EQ(expectContestDrawings(WORLD_DATA_DIR), 3);
}

TEST(MazeText, ReadsEveryContestMazeAndWritesItBackByteForByte) {
  // Has to come before the folder is listed, and in the test body itself, since the skip works by
  // returning from the function it stands in.
  SKIP_WITHOUT_CONTEST_MAZES();
  EXPECT_GT(expectContestDrawings(contest_mazes::folder()), 0)
      << "no mazes found in " << contest_mazes::folder();
}

TEST(MazeText, MarksAndReachableAreas) {
  const Maze classic = read(ownMaze("classic-16x16.txt"));
  EXPECT_EQ(classic.startMarks(), (std::vector<Cell>{{0, 0}}));
  EXPECT_EQ(classic.goalMarks().size(), 4u);
  // 256 is 16 x 16: no cell is closed off from the start.
  EXPECT_EQ(FloodFill(classic, {0, 0}).cells().size(), 256u);
  const Maze corner = read(ownMaze("corner-5x5-of-16x16.txt"));
  EXPECT_TRUE(corner.startMarks().empty());
  EXPECT_TRUE(corner.goalMarks().empty());
  const std::vector<Cell> reach = FloodFill(corner, {0, 0}).cells();
  EXPECT_EQ(reach.size(), 25u);
  // The count of 25 alone would fit other shapes. With both coordinates below 5 as well, the cells
  // reached are the 5 x 5 square in the south-west corner, and the rest of the 16 x 16 maze is cut
  // off.
  for (Cell c : reach) EXPECT_TRUE(c.x < 5 && c.y < 5) << c.x << "," << c.y;
}

TEST(MazeText, ContestMazeMarksAndReachableAreas) {
  SKIP_WITHOUT_CONTEST_MAZE(contest_mazes::file("japan2015-ef.txt"));
  // Both files are asked for before either is read, so a collection that lacks one of them skips
  // the whole test.
  SKIP_WITHOUT_CONTEST_MAZE(contest_mazes::file("minimaze.txt"));
  const Maze japan = read(contest_mazes::file("japan2015-ef.txt"));
  EXPECT_EQ(japan.startMarks(), (std::vector<Cell>{{0, 0}}));
  EXPECT_EQ(japan.goalMarks().size(), 4u);
  EXPECT_EQ(FloodFill(japan, {0, 0}).cells().size(), 256u);
  const Maze mini = read(contest_mazes::file("minimaze.txt"));
  EXPECT_TRUE(mini.startMarks().empty());
  const std::vector<Cell> reach = FloodFill(mini, {0, 0}).cells();
  EXPECT_EQ(reach.size(), 25u);
  for (Cell c : reach) EXPECT_TRUE(c.x < 5 && c.y < 5) << c.x << "," << c.y;
}

// Encodes the binary format without help from the code under test, so a mistake in the reader
// cannot cancel itself out. The maze must be square, as n serves as width and height. Cells run up
// each column from the south, then on to the next column east: in a 16 x 16 maze (0, 1) is byte 1
// and (1, 0) is byte 16.
std::vector<uint8_t> binaryOf(const Maze& maze) {
  const int n = maze.width();
  std::vector<uint8_t> bytes(static_cast<size_t>(n) * n);
  for (int x = 0; x < n; ++x) {
    for (int y = 0; y < n; ++y) {
      uint8_t b = 0;
      if (maze.wall({x, y}, Side::North)) b |= 0x01;
      if (maze.wall({x, y}, Side::East)) b |= 0x02;
      if (maze.wall({x, y}, Side::South)) b |= 0x04;
      if (maze.wall({x, y}, Side::West)) b |= 0x08;
      bytes[static_cast<size_t>(x) * n + y] = b;
    }
  }
  return bytes;
}

TEST(MazeBinary, ByteOneIsTheCellNorthOfTheStart) {
  std::vector<uint8_t> bytes(256, 0);
  bytes[0] = 0x02 | 0x04 | 0x08;  // start: open only north
  bytes[1] = 0x01 | 0x02;         // (0, 1): walls north and east
  bytes[16] = 0x08;               // (1, 0): wall west, matching the start's east wall
  ASSERT_TRUE(looksBinary(bytes));
  const Maze maze = *parseMazeBinary(bytes);
  EXPECT_EQ(maze.width(), 16);
  EXPECT_FALSE(maze.wall({0, 0}, Side::North));
  EXPECT_TRUE(maze.wall({0, 0}, Side::East));
  EXPECT_TRUE(maze.wall({0, 1}, Side::North));
  EXPECT_TRUE(maze.wall({0, 1}, Side::East));
  EXPECT_FALSE(maze.wall({1, 1}, Side::North));
  // Outer walls stand whatever the bytes say; one side's word is enough for a wall.
  EXPECT_TRUE(maze.wall({15, 15}, Side::North));
  // Takes away the word of (1, 0), so that only the east bit in byte 0 still tells of the wall
  // between it and the start. Asked from (1, 0), the wall must stand all the same.
  bytes[16] = 0;
  EXPECT_TRUE(parseMazeBinary(bytes)->wall({1, 0}, Side::West));
}

TEST(MazeBinary, SixteenAndThirtyTwoSquareMazesSurviveTheBinaryFormat) {
  for (const char* name : {"classic-16x16.txt", "half-size-32x32.txt"}) {
    SCOPED_TRACE(name);
    const Maze text = read(ownMaze(name));
    const Maze binary = *parseMazeBinary(binaryOf(text));
    // Only walls are compared, because the bytes have no bits for start and goal marks.
    EXPECT_EQ(binary.walls(), text.walls());
  }
}

// The cell bytes of a maze of any shape, as the run configuration carries it: cell (x, y)
// at x * height + y, the binary format's bits.
TEST(MazeCellBytes, LayOutEveryCellColumnByColumnAndReadBackOneSidedWalls) {
  Maze maze(3, 2);
  maze.setWall({0, 0}, Side::East, true);
  maze.setWall({2, 0}, Side::North, true);
  // Bits are north 1, east 2, south 4, west 8. The start has east, south and west, 2 + 4 + 8 =
  // 0x0E. (1, 0) has its outer south wall and, as its west, the east wall set on the start: 4 + 8
  // = 0x0C. So a wall set from one cell shows in the bytes of both.
  EXPECT_EQ(cellWallBytes(maze), (std::vector<uint8_t>{0x0E, 0x09, 0x0C, 0x01, 0x07, 0x07}));
  EXPECT_EQ(mazeFromCellWallBytes(3, 2, cellWallBytes(maze)), maze);
  // One cell's word is enough for an inner wall; the outer walls stand with no word at all.
  std::vector<uint8_t> one_sided(6, 0);
  // Index 2 is 1 * 2 + 0 and index 5 is 2 * 2 + 1. These are the same two inner walls as above,
  // each told from the side opposite to the one it was set on.
  one_sided[2] = 0x08;  // (1, 0): west
  one_sided[5] = 0x04;  // (2, 1): south
  EXPECT_EQ(mazeFromCellWallBytes(3, 2, one_sided), maze);
}

TEST(MazeFile, PicksTheFormatBySizeAndFirstByteAndNamesTheFile) {
  // The process id keeps test runs that go on at the same time out of each other's files.
  const fs::path dir = fs::temp_directory_path() / ("world_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto write = [&](const std::string& name, const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the caller gets the path to read.
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  };
  const Maze classic = read(ownMaze("classic-16x16.txt"));
  const std::vector<uint8_t> bin = binaryOf(classic);
  EXPECT_EQ(read(write("classic.maz", std::string(bin.begin(), bin.end()))).walls(),
            classic.walls());

  // Every message begins with the file; a drawing's fault also says where it lies.
  struct Case {
    const char* what;
    std::string path;
    std::string begins;
  };
  // 1 + 255 bytes is exactly the size of a 16 x 16 binary maze, so size alone would pick the wrong
  // format and the first byte has to decide.
  const std::string text_lookalike = write("o.txt", "o" + std::string(255, ' '));
  const std::string short_binary = write("short.maz", std::string(100, '\x0f'));
  const std::string text_of_another_size = write("junk.txt", "just words\n");
  const std::string missing = (dir / "missing.txt").string();
  for (const Case& c : {
           // 256 bytes beginning with 'o' are text, and here malformed.
           Case{"text lookalike", text_lookalike, text_lookalike + ":1:1: the north edge"},
           // Binary data of another size is named as such, with the sizes and formats read.
           Case{"short binary", short_binary,
                short_binary + ": 100 bytes of binary data: a binary maze has 256 bytes (16 x 16 "
                               "cells) or 1024 (32 x 32); maze files are read as a contest text "
                               "drawing"},
           Case{"text of another size", text_of_another_size,
                text_of_another_size + ":1:1: expected a post"},
           Case{"no file", missing, missing + ": cannot open: "},
           Case{"a folder", dir.string(), dir.string() + ": is a directory"},
       }) {
    const Expected<Maze> maze = readMazeFile(c.path);
    ASSERT_FALSE(maze) << c.what;
    // Only the beginning is compared, which leaves the rest of the message, such as the system's
    // reason for a failed open, free to differ.
    EXPECT_EQ(maze.message().rfind(c.begins, 0), 0u) << c.what << ": " << maze.message();
  }
  // Called directly, the binary parser knows of no file, so its message has no name in front and
  // can be compared whole.
  const std::vector<uint8_t> hundred(100, 0x0f);
  EXPECT_EQ(parseMazeBinary(hundred).message(), "a binary maze has 256 or 1024 bytes, not 100");
  fs::remove_all(dir);
}

// kSmall as .num lines, out of order, with the wall between (1, 1) and (2, 1) told by one
// side only.
constexpr const char* kSmallNum =
    "2 1 1 1 0 1\n"
    "0 0 0 1 1 1\n"
    "\n"
    "1 1 1 0 0 0\n"
    "0 1 1 0 0 1\n"
    "2 0 0 1 1 0\r\n"
    "1 0 0 0 1 1\n";

TEST(MazeNum, ReadsEveryCellsFlagsInAnyOrder) {
  const Expected<Maze> maze = parseMazeNum(kSmallNum);
  ASSERT_TRUE(maze) << maze.message();
  // The line for (1, 1) gives 0 for east while the one for (2, 1) gives 1 for west, so equal walls
  // show that one side's flag is enough here too. Marks are left out of the comparison: kSmall has
  // them and the six numbers cannot carry them.
  EXPECT_EQ(maze->walls(), parsed(kSmall).walls());
  EXPECT_TRUE(maze->goalMarks().empty());
  // What it writes it reads back, for a maze of any shape.
  const Maze generated = *generateMaze(7, 4, 9);
  // Width and height differ, 7 and 4, so x and y exchanged in the writer or the reader would not
  // go unnoticed.
  const Expected<Maze> back = parseMazeNum(formatMazeNum(generated));
  ASSERT_TRUE(back) << back.message();
  EXPECT_EQ(back->walls(), generated.walls());
}

TEST(MazeNum, SaysWhichLineIsWrong) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The size is not written in the file but follows from the largest coordinates. In the case of
  // the missing cell, (1, 1) makes the maze 2 x 2, which then needs four lines and has two; (0, 1)
  // is the first one lacking when cells are taken column by column. Coordinates end at 255 because
  // a maze side has at most 256 cells.
  const Case cases[] = {
      {"0 0 1 1 1\n", "f.num:1: expected six numbers 'x y N E S W', found 5 words"},
      {"0 0 1 1 1 1\n1 0 1 x 1 1\n", "f.num:2: 'x' is not a whole number"},
      {"0 0 1 1 1 2\n", "f.num:1: a wall flag is 0 or 1, not 2"},
      {"0 -1 1 1 1 1\n", "f.num:1: cell (0, -1) lies outside 0 to 255"},
      {"0 256 1 1 1 1\n", "f.num:1: cell (0, 256) lies outside 0 to 255"},
      {"0 0 1 1 1 1\n0 0 1 1 1 1\n", "f.num:1: cell (0, 0) is given twice"},
      {"0 0 1 1 1 1\n1 1 1 1 1 1\n", "f.num:1: cell (0, 1) of the 2 x 2 maze is missing"},
      {"\n\n", "f.num:1: empty maze file"},
  };
  for (const Case& c : cases) {
    const Expected<Maze> maze = parseMazeNum(c.text, "f.num");
    ASSERT_FALSE(maze) << c.text;
    EXPECT_EQ(maze.message(), c.message) << c.text;
  }
}

TEST(MazeFile, ReadsNumFilesAndListsTheFormatsWhenAFileHoldsNoMaze) {
  const fs::path dir = fs::temp_directory_path() / ("world_num_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  };
  EXPECT_EQ(read(write("small.num", kSmallNum)).walls(), parsed(kSmall).walls());
  // The format is told by the content, not the name.
  EXPECT_EQ(read(write("small.txt", kSmallNum)).walls(), parsed(kSmall).walls());
  const std::string formats = "; " + std::string(kMazeFormatsRead);
  // One broken file for each kind of content: number lines, a drawing and binary data. Whichever
  // reader gives up, the message must start with the file and end with the list of formats.
  for (const std::string& bad : {write("bad.num", "0 0 1\n"), write("bad.txt", "o---x\n"),
                                 write("short.maz", std::string(100, '\x0f'))}) {
    const Expected<Maze> maze = readMazeFile(bad);
    ASSERT_FALSE(maze) << bad;
    EXPECT_EQ(maze.message().rfind(bad + ":", 0), 0u) << maze.message();
    EXPECT_TRUE(maze.message().ends_with(formats)) << maze.message();
  }
  fs::remove_all(dir);
}

TEST(BuiltinMaze, EveryCellReachableWithALoopAndADeadEnd) {
  const Maze maze = builtinMaze();
  EXPECT_EQ(maze.width(), 6);
  EXPECT_EQ(maze.height(), 6);
  EXPECT_EQ(FloodFill(maze, {0, 0}).cells().size(), 36u);
  int open = 0, dead_ends = 0;
  for (int x = 0; x < 6; ++x) {
    for (int y = 0; y < 6; ++y) {
      int walls = 0;
      for (Side s : {Side::North, Side::East, Side::South, Side::West})
        walls += maze.wall({x, y}, s);
      // A cell with three walls has a single way in. The comparison adds 1 or 0.
      dead_ends += walls == 3;
      // Looks only east and north, and not across the outer edge, so each opening between two
      // cells is counted once.
      open +=
          (x < 5 && !maze.wall({x, y}, Side::East)) + (y < 5 && !maze.wall({x, y}, Side::North));
    }
  }
  // Joining 36 cells without a loop takes exactly 35 openings. All 36 were found reachable above,
  // so any opening beyond 35 must close a loop.
  EXPECT_GT(open, 35) << "no loop";
  EXPECT_GE(dead_ends, 2);
  // Not one of the contest files' corners: the project's own drawing.
  EXPECT_FALSE(maze.wall({0, 0}, Side::North));
}

}  // namespace
}  // namespace sim
