// The contest maze collection that some tests and benchmarks run on. It is not part of the
// repository: the environment variable MAZE_CONTEST_MAZES names its folder when they run, by
// default the shared folder beside the source tree (../shared/mazes). A test that needs one
// of its mazes skips, naming the variable, when the maze is not there.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace contest_mazes {

inline std::string folder() {
  const char* chosen = std::getenv("MAZE_CONTEST_MAZES");
  return chosen != nullptr && chosen[0] != '\0' ? chosen : MAZE_CONTEST_MAZES_DEFAULT;
}

// A maze of the collection, by its file name.
inline std::string file(const std::string& name) {
  return folder() + "/" + name;
}

inline std::string howToChoose() {
  return "MAZE_CONTEST_MAZES names the folder of contest mazes (see the README)";
}

// Why a test of the maze file `path` cannot run, or "" when it can. A path outside the
// collection is never absent here: a missing fixture of the repository is a failure.
inline std::string absent(const std::string& path) {
  const std::string within = folder() + "/";
  if (path.rfind(within, 0) != 0 || std::filesystem::is_regular_file(path)) return "";
  return "no contest maze " + path + ": " + howToChoose();
}

// Why a test of the whole collection cannot run, or "" when it can.
inline std::string collectionAbsent() {
  if (std::filesystem::is_directory(folder())) return "";
  return "no contest mazes at " + folder() + ": " + howToChoose();
}

}  // namespace contest_mazes

// In a test body: skips the test when `path`, a maze of the collection, is not there.
#define SKIP_WITHOUT_CONTEST_MAZE(path)                                    \
  if (const std::string contest_maze_absent = contest_mazes::absent(path); \
      !contest_maze_absent.empty())                                        \
  GTEST_SKIP() << contest_maze_absent

// In a test body: skips the test when the collection's folder is not there.
#define SKIP_WITHOUT_CONTEST_MAZES()                                              \
  if (const std::string contest_mazes_absent = contest_mazes::collectionAbsent(); \
      !contest_mazes_absent.empty())                                              \
  GTEST_SKIP() << contest_mazes_absent
