// maze-sim --html writes the replay page of the run, with or without a trace of the user's
// own; the page itself is tested in a browser in tests/replay.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/maze_sim_run.h"

namespace e2e {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ReplayFile, IsWrittenForEveryRunThatAsksForOne) {
  for (bool with_trace : {false, true}) {
    const std::string page = testFile(with_trace ? "traced.html" : "page.html");
    const SimRun run =
        runMazeSim({"--maze", dataFile("open-2x2.txt"), "--goal", "1,1", "--html", page},
                   with_trace ? "traced" : "plain", with_trace);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string html = slurp(page);
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u) << html.substr(0, 100);
    EXPECT_NE(html.find("id=\"run-data\""), std::string::npos);
    EXPECT_NE(html.find("open-2x2.txt, seed 1, robot ideal-io8, IO 8"), std::string::npos);
    EXPECT_TRUE(html.ends_with("</html>\n"));
  }
  // A page that cannot be written is said, and the run's own status stands.
  const SimRun run = runMazeSim(
      {"--maze", dataFile("open-2x2.txt"), "--goal", "1,1", "--html", "/nonexistent-dir/p.html"},
      "unwritable");
  EXPECT_NE(run.err.find("maze-sim: cannot write the replay page /nonexistent-dir/p.html"),
            std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace e2e
