// --hdt: the program reads the user's description file instead of the simulated robot's.
// With the drive controller's debug switch on, its odometry lines join the program's output
// exactly where the program prints them.
#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sim/launcher/robot_description.h"
#include "sim/run/sim_config.h"
#include "sim/world/robot_choice.h"
#include "tests/e2e/maze_sim_run.h"

namespace e2e {
namespace {

// The simulated robot's own file with its VOMEGA line's last field, the debug switch, set.
std::string descriptionWithDebugOn(int io) {
  std::istringstream in(sim::robotDescription(sim::builtinRobot("ideal", io)));
  std::string out, line;
  while (std::getline(in, line)) {
    if (line.rfind("VOMEGA ", 0) == 0) {
      EXPECT_EQ(line.substr(line.size() - 2), " 0") << line;
      line.back() = '1';
    }
    out += line + "\n";
  }
  return out;
}

// The simulated robot's own file with its VOMEGA line's control frequency replaced.
std::string descriptionWithFrequency(int io, int hz) {
  std::istringstream in(sim::robotDescription(sim::builtinRobot("ideal", io)));
  std::string out, line;
  while (std::getline(in, line)) {
    if (line.rfind("VOMEGA ", 0) == 0) {
      std::istringstream fields(line);
      std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
      EXPECT_EQ(f.size(), 8u) << line;
      f[5] = std::to_string(hz);
      line.clear();
      for (const std::string& field : f) line += (line.empty() ? "" : " ") + field;
    }
    out += line + "\n";
  }
  return out;
}

bool startsWith(const std::string& line, const char* prefix) {
  return line.rfind(prefix, 0) == 0;
}

struct SplitOutput {
  std::string rest;  // every other line, in order
  int ticks = 0;     // "TICKS L/R/ratio ..." lines
  int pose = 0;      // "dl ... dr ... -- rx ... ry ... rphi ..." lines
};

SplitOutput splitDebugLines(const std::string& out) {
  SplitOutput split;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (startsWith(line, "TICKS L/R/ratio ")) {
      ++split.ticks;
    } else if (startsWith(line, "dl ") && line.find(" rphi ") != std::string::npos) {
      ++split.pose;
    } else {
      split.rest += line + "\n";
    }
  }
  return split;
}

class DescriptionFile : public testing::TestWithParam<const char*> {};

TEST_P(DescriptionFile, WithDebugOnAddsTheDriveControllerLinesAndChangesNothingElse) {
  const std::string io = GetParam();
  const std::vector<std::string> job = {
      "--maze", dataFile("open-2x2.txt"), "--target", "2,1", "--io", io};
  const SimRun plain = runMazeSim(job, "plain");
  std::vector<std::string> with_file = job;
  with_file.insert(with_file.end(),
                   {"--hdt", writeTestFile("debug.hdt", descriptionWithDebugOn(std::stoi(io)))});
  const SimRun debug = runMazeSim(with_file, "debug");
  ASSERT_EQ(plain.exit_status, 0) << plain.err;
  ASSERT_EQ(debug.exit_status, 0) << debug.err;
  // The tick line comes at the controller's start, right after its gain line.
  EXPECT_TRUE(startsWith(debug.out, "PID ")) << debug.out.substr(0, 200);
  EXPECT_NE(debug.out.find("\nTICKS L/R/ratio "), std::string::npos);
  EXPECT_EQ(debug.out.find("\nTICKS L/R/ratio "), debug.out.find('\n'));
  const SplitOutput split = splitDebugLines(debug.out);
  EXPECT_EQ(split.ticks, 1);
  EXPECT_GT(split.pose, 0);
  EXPECT_EQ(split.rest, plain.out);
  // The program never runs the speed loop, whose wheel lines would go to standard error, so
  // that stays as without the switch, apart from the figures line the launcher adds.
  const auto body = [](const std::string& err) {
    return err.substr(0, err.size() - lastLine(err).size() - 1);
  };
  EXPECT_EQ(body(debug.err), body(plain.err));
  EXPECT_EQ(debug.summary["final_cell"], plain.summary["final_cell"]);
  EXPECT_EQ(debug.summary["collisions"], 0);
}

// A 1 ms control period would run back to back on the simulator's one timeline: no move,
// and a stop signal noted but never acted on. The file's frequency is capped instead.
TEST_P(DescriptionFile, AOneMillisecondPeriodIsCappedAndTheJobAndItsStopRun) {
  const std::string io = GetParam();
  const std::string hdt = writeTestFile("fast.hdt", descriptionWithFrequency(std::stoi(io), 1000));
  const std::vector<std::string> job = {
      "--maze", dataFile("open-2x2.txt"), "--target", "2,1", "--io", io, "--hdt", hdt};
  const SimRun run = runMazeSim(job, "fast");
  EXPECT_EQ(run.exit_status, 0) << lastLine(run.err);
  EXPECT_NE(run.err.find("VOMEGA control frequency 1000 gives a 1 ms period"), std::string::npos)
      << run.err.substr(0, 400);
  EXPECT_EQ(run.summary["final_cell"], run.summary["target_cell"]);

  std::vector<std::string> stopped = job;
  stopped.insert(stopped.end(), {"--signal", "TERM@5"});
  const SimRun term = runMazeSim(stopped, "fast-term");
  EXPECT_EQ(term.exit_status, 128 + 15) << lastLine(term.err);
  EXPECT_EQ(term.summary["motors_at_end"], nlohmann::json({0, 0}));
}

// A file with no line of any use leaves the drive controller's defaults, whose ticks per
// metre are a third of the simulated robot's: every drive ends a third of a cell in, and the
// program's map grows while the robot stays. The run ends by the map's bound.
TEST(DescriptionFileOfNoUse, EndsWhenTheMapOutgrowsAnyMaze) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 37) % 256);
  for (const auto& [name, text] :
       {std::pair{"empty", std::string()},
        std::pair{"comments", std::string("# robot\n\n# none\n")}, std::pair{"binary", binary}}) {
    const SimRun run = runMazeSim(
        {"--goal", "3,3", "--hdt", writeTestFile(std::string(name) + ".hdt", text)}, name);
    EXPECT_EQ(run.exit_status, 5) << name << ": " << lastLine(run.err);
    EXPECT_NE(run.err.find("more than any maze (64 a side)"), std::string::npos) << name;
    EXPECT_EQ(run.summary["motors_at_end"], nlohmann::json({0, 0})) << name;
  }
}

// A USB line whose interface number is outside 1..4 never loads, so every try to open the
// board runs usbSearch again. Each run of the tool costs the robot its few milliseconds, so
// the first turn gives up by its 10 s bound, as it does on the robot; the repeats are counted.
TEST(DescriptionFileUsbLine, AnInterfaceOutOfRangeEndsByTheTurnsBound) {
  std::istringstream in(sim::robotDescription(sim::builtinRobot("ideal", 7)));
  std::string text, line;
  int usb_lines = 0;
  while (std::getline(in, line)) {
    if (startsWith(line, "USB ")) {
      line = "USB 9" + line.substr(line.find(' ', 4));
      ++usb_lines;
    }
    text += line + "\n";
  }
  ASSERT_EQ(usb_lines, 1);
  const SimRun run =
      runMazeSim({"--io", "7", "--goal", "3,3", "--hdt", writeTestFile("usb9.hdt", text)}, "usb9");
  EXPECT_EQ(run.exit_status, 2) << lastLine(run.err);
  EXPECT_NE(run.out.find("Invalid usb port number (1-4)"), std::string::npos);
  EXPECT_NE(run.err.find("turn 2 stalled: "), std::string::npos) << run.err.substr(0, 400);
  EXPECT_NE(run.err.find("dropped "), std::string::npos);
  const double seconds = run.summary["sim_seconds"].get<double>();
  EXPECT_GT(seconds, 10.0);
  EXPECT_LT(seconds, 12.0);
  EXPECT_EQ(run.summary["motors_at_end"], nlohmann::json({0, 0}));
}

INSTANTIATE_TEST_SUITE_P(, DescriptionFile, testing::Values("8", "7"),
                         [](const auto& info) { return std::string("Io") + info.param; });

}  // namespace
}  // namespace e2e
