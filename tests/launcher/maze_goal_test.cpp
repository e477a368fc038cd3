// maze-goal, the batch table's choice of goal: the nearest G mark, else the farthest
// reachable cell, the first found of equals; a file without a maze is refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct Answer {
  int status = -1;
  std::string out;
};

Answer goalOf(const std::string& drawing, const std::string& option = "") {
  const auto path =
      std::filesystem::temp_directory_path() / ("maze_goal_" + std::to_string(getpid()) + ".txt");
  std::ofstream(path, std::ios::binary) << drawing;
  Answer a;
  FILE* p = popen(
      (std::string(MAZE_GOAL_PATH) + " " + option + " " + path.string() + " 2>/dev/null").c_str(),
      "r");
  char buf[64];
  while (size_t n = fread(buf, 1, sizeof buf, p)) a.out.append(buf, n);
  const int rc = pclose(p);
  a.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  std::filesystem::remove(path);
  return a;
}

TEST(MazeGoal, TakesTheNearestMarkElseTheFarthestCell) {
  struct Case {
    const char* name;
    const char* drawing;
    const char* goal;
  };
  const Case cases[] = {
      // The mark one step away beats the one five steps away round the wall.
      {"nearest mark",
       "o---o---o---o\n"
       "| G         |\n"
       "o   o---o   o\n"
       "|   | G     |\n"
       "o---o---o---o\n",
       "0,1\n"},
      // A mark behind a wall cannot be reached; the farthest cell is taken instead.
      {"unreachable mark",
       "o---o---o---o\n"
       "|       | G |\n"
       "o   o   o---o\n"
       "|           |\n"
       "o---o---o---o\n",
       "1,1\n"},
      // No mark: around the wall, (1, 0) is five steps from the start.
      {"farthest",
       "o---o---o---o\n"
       "|           |\n"
       "o   o---o   o\n"
       "|   |       |\n"
       "o---o---o---o\n",
       "1,0\n"},
      // (1, 0) and (0, 1) are both one step away; the fill finds north first.
      {"first of equals",
       "o---o---o\n"
       "|   |   |\n"
       "o   o---o\n"
       "|       |\n"
       "o---o---o\n",
       "0,1\n"},
  };
  for (const Case& c : cases) {
    const Answer a = goalOf(c.drawing);
    EXPECT_EQ(a.status, 0) << c.name;
    EXPECT_EQ(a.out, c.goal) << c.name;
  }
}

TEST(MazeGoal, DescribesTheMazeAndWhereItsGoalCameFrom) {
  const char* marked =
      "o---o---o---o\n"
      "| G         |\n"
      "o   o---o   o\n"
      "|           |\n"
      "o---o---o---o\n";
  EXPECT_EQ(goalOf(marked, "--describe").out, "3x2 0,1 named\n");
  const char* unmarked =
      "o---o---o\n"
      "|       |\n"
      "o---o---o\n";
  EXPECT_EQ(goalOf(unmarked, "--describe").out, "2x1 1,0 farthest\n");
}

// From another start, another mark is nearer and another cell farthest.
TEST(MazeGoal, CountsFromTheStartGiven) {
  const char* two_marks =
      "o---o---o---o\n"
      "| G         |\n"
      "o   o---o   o\n"
      "|   |     G |\n"
      "o---o---o---o\n";
  EXPECT_EQ(goalOf(two_marks).out, "0,1\n");
  EXPECT_EQ(goalOf(two_marks, "--start 2,0").out, "2,0\n");
  EXPECT_EQ(goalOf(two_marks, "--describe --start 1,0").out, "3x2 2,0 named\n");
  const char* corridor =
      "o---o---o---o\n"
      "|           |\n"
      "o---o---o---o\n";
  EXPECT_EQ(goalOf(corridor, "--start 2,0").out, "0,0\n");
  for (const char* bad : {"--start 3,0", "--start -1,0", "--start 1", "--start 1,0x", "--start"}) {
    const Answer a = goalOf(corridor, bad);
    EXPECT_EQ(a.status, 2) << bad;
    EXPECT_EQ(a.out, "") << bad;
  }
}

TEST(MazeGoal, RefusesAFileWithoutAMaze) {
  const Answer a = goalOf("o---x\n|   |\no---o\n");
  EXPECT_EQ(a.status, 1);
  EXPECT_EQ(a.out, "");
}

}  // namespace
