/*
 * Hands lists of words to the launcher's command-line reader and compares the options, or the
 * error text, that come back. One helper builds the argument array and calls the reader; a second
 * builds on it and unwraps a successful parse into plain options. Whether start and goal fit the
 * maze is a separate step, run on options already parsed, because the maze's size is not known
 * while the words are read. The last two tests start the built command through a shell and look at
 * its exit status, the final one also at its error output. Tests that need a profile file write it
 * to the temporary directory and remove it afterwards.
 */
#include "sim/launcher/launcher_options.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace sim {
namespace {

// The list is taken by value so the program name can be put in front without touching the caller's
// list. It has to go in before the pointers are collected: argv points into the strings of args,
// and a later insertion would leave those pointers dangling. No null pointer ends argv, so the
// count is the reader's only bound.
Expected<CommandLine> parse(std::vector<std::string> args) {
  args.insert(args.begin(), "maze-sim");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// The options of a command line that asks for a run; anything else fails the test.
LaunchOptions runOptions(std::vector<std::string> args) {
  const Expected<CommandLine> p = parse(std::move(args));
  // Google Test's ASSERT macros return without a value, so they cannot be used in a function that
  // returns options. The failure is recorded here and default options go back, which lets the
  // calling test run on to its own checks.
  EXPECT_TRUE(p) << p.message();
  if (!p) return {};
  EXPECT_FALSE(p->help);
  return p->options;
}

TEST(CommandLine, DefaultsAreTheBuiltInMazeFromTheSouthWestCornerFacingNorth) {
  const LaunchOptions o = runOptions({});
  EXPECT_EQ(o.maze_source, MazeSource::BuiltIn);
  EXPECT_EQ(o.run.seed, 1u);
  EXPECT_EQ(o.run.start, (Cell{0, 0}));
  EXPECT_EQ(o.run.heading, Side::North);
  EXPECT_EQ(o.run.io_version, 8);
  // The robot's name carries both the profile and the IO version; with "--robot realistic --io 7"
  // the next test gets "realistic-io7".
  EXPECT_EQ(o.run.robot.name, "ideal-io8");
  EXPECT_FALSE(o.target);
  EXPECT_FALSE(o.goal);
  // A factor of 0 stands for no --paced option at all; typing "--paced 0" is refused, as the list
  // of bad option sets shows.
  EXPECT_EQ(o.run.paced_factor, 0);
  EXPECT_GE(o.run.max_sim_seconds, 3 * 3600.0);
  // Nothing asked for, nothing changed: the run is configured by the configuration's own
  // defaults.
  EXPECT_EQ(o.run, RunConfig{});
}

TEST(CommandLine, ReadsEveryOption) {
  const LaunchOptions o = runOptions({"--generate",
                                      "16x8",
                                      "--seed",
                                      "42",
                                      "--start",
                                      "3,2",
                                      "--heading",
                                      "W",
                                      "--io",
                                      "7",
                                      "--goal",
                                      "15,7",
                                      "--robot",
                                      "realistic",
                                      "--start-delay",
                                      "0.125",
                                      "--trace",
                                      "t.tsv",
                                      "--svg",
                                      "p.svg",
                                      "--summary",
                                      "s.json",
                                      "--paced",
                                      "2.5",
                                      "--max-sim-seconds",
                                      "600",
                                      "--watchdog-seconds",
                                      "3",
                                      "--signal",
                                      "TERM@12.5",
                                      "--fault",
                                      "wheel-slip:right:0.25@3",
                                      "--fault",
                                      "noise:5"});
  EXPECT_EQ(o.maze_source, MazeSource::Generated);
  EXPECT_EQ(o.generate_width, 16);
  EXPECT_EQ(o.generate_height, 8);
  EXPECT_EQ(o.run.seed, 42u);
  EXPECT_EQ(o.run.start, (Cell{3, 2}));
  EXPECT_EQ(o.run.heading, Side::West);
  EXPECT_EQ(o.run.io_version, 7);
  // Cells count from 0, so 15,7 is the far corner of the 16 x 8 maze asked for above.
  EXPECT_EQ(o.goal, (Cell{15, 7}));
  EXPECT_EQ(o.run.robot.name, "realistic-io7");
  // The fractions used here, such as 0.125, 2.5 and 12.5, are exact in binary, so comparing with
  // EXPECT_EQ needs no tolerance.
  EXPECT_EQ(o.run.start_delay_s, 0.125);
  EXPECT_EQ(o.run.trace_path, "t.tsv");
  EXPECT_EQ(o.svg_path, "p.svg");
  EXPECT_EQ(o.summary_path, "s.json");
  EXPECT_EQ(o.run.paced_factor, 2.5);
  EXPECT_EQ(o.run.max_sim_seconds, 600);
  EXPECT_EQ(o.watchdog_seconds, 3);
  EXPECT_EQ(o.run.signal_number, SIGTERM);
  EXPECT_EQ(o.run.signal_at_seconds, 12.5);
  // Faults as typed values, in command-line order.
  ASSERT_EQ(o.run.faults.size(), 2u);
  EXPECT_EQ(o.run.faults[0], *parseFault("wheel-slip:right:0.25@3"));
  EXPECT_EQ(o.run.faults[0].kind, FaultKind::WheelSlip);
  EXPECT_EQ(o.run.faults[0].from_s, 3);
  EXPECT_EQ(o.run.faults[1].kind, FaultKind::Noise);
}

TEST(CommandLine, FaultsAreCheckedAsTheyAreReadAndMatchedToTheRobot) {
  const Expected<CommandLine> bad = parse({"--fault", "smoke:1"});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.message(), "--fault: bad fault 'smoke:1': unknown fault or wrong number of fields");
  // Both faults are well formed, so the refusal comes from matching them to IO version 7. The
  // message names tof-fail:front alone: noise:5 before it suits either version.
  const Expected<CommandLine> wrong_robot =
      parse({"--io", "7", "--fault", "noise:5", "--fault", "tof-fail:front"});
  ASSERT_FALSE(wrong_robot);
  EXPECT_EQ(wrong_robot.message(), "--fault tof-fail:front needs --io 8");
  EXPECT_EQ(runOptions({"--io", "7", "--fault", "board:silent@5"}).run.faults.size(), 1u);
}

// A profile file: its own IO version unless --io names one, which must agree.
TEST(CommandLine, ARobotFileBringsItsIoVersion) {
  const std::string path = testing::TempDir() + "command_line_test_io7.robot";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the parser opens it.
  std::ofstream(path) << "base = ideal-io7\nname = mine\n";
  const LaunchOptions o = runOptions({"--robot", path});
  EXPECT_EQ(o.run.robot.name, "mine");
  EXPECT_EQ(o.run.io_version, 7);
  // Repeating the file's own version is no conflict; only a different one, such as 8 below, is
  // refused.
  EXPECT_EQ(runOptions({"--robot", path, "--io", "7"}).run.io_version, 7);
  const Expected<CommandLine> other = parse({"--robot", path, "--io", "8"});
  ASSERT_FALSE(other);
  EXPECT_EQ(other.message(), "--robot: " + path + " is a robot for --io 7, not --io 8");
  // The faults are matched to the robot's IO version.
  EXPECT_EQ(parse({"--robot", path, "--fault", "tof-fail:front"}).message(),
            "--fault tof-fail:front needs --io 8");
  std::remove(path.c_str());
}

// Only the form X,Y is checked for a target: "1 1" is refused further down, while 0,-3 passes here
// and 9,9 passes the check against a 4 x 3 maze. A goal is stricter and may not be negative.
TEST(CommandLine, TargetIsTakenAsTyped) {
  EXPECT_EQ(runOptions({"--target", "2,1"}).target, (TypedTarget{2, 1}));
  // What is typed is the program's business, even outside any map.
  EXPECT_EQ(runOptions({"--target", "0,-3"}).target, (TypedTarget{0, -3}));
}

TEST(CommandLine, MazeFileMustExist) {
  EXPECT_FALSE(parse({"--maze", "CMakeCache.txt.none"}));
  // On Linux this path names the running test binary, so it exists without any setup. It holds no
  // maze, so a successful parse also shows that the contents are not examined at this stage.
  const std::string self = "/proc/self/exe";
  const LaunchOptions o = runOptions({"--maze", self});
  EXPECT_EQ(o.maze_source, MazeSource::File);
  EXPECT_EQ(o.maze_path, self);
}

TEST(CommandLine, HelpIsNotAnError) {
  for (const char* flag : {"--help", "-h"}) {
    const Expected<CommandLine> p = parse({flag});
    ASSERT_TRUE(p) << p.message();
    // Help comes back as a successful result with its text set, and runOptions relies on that
    // field being empty for a real run.
    ASSERT_TRUE(p->help);
    EXPECT_NE(p->help->find("--robot"), std::string::npos);
    EXPECT_NE(p->help->find("ideal"), std::string::npos);
    EXPECT_NE(p->help->find("realistic"), std::string::npos);
  }
}

TEST(CommandLine, BadOptionSetsAreUsageErrors) {
  // Each entry is a whole command line with one thing wrong. Where two options clash, both are
  // acceptable alone: /proc/self/exe exists, so only its pairing with --generate can be at fault.
  // The sizes 0 and 65 lie just outside the range 1 to 64.
  const std::vector<std::vector<std::string>> bad = {
      {"--target", "1,1", "--goal", "0,0"},
      {"--maze", "/proc/self/exe", "--generate", "4x4"},
      {"--generate", "0x4"},
      {"--generate", "65x4"},
      {"--generate", "4x65"},
      {"--generate", "4by4"},
      {"--generate", "4x"},
      {"--seed", "-1"},
      {"--seed", "1.5"},
      {"--seed", "x"},
      {"--start", "1"},
      {"--start", "-1,0"},
      {"--start", "1,2,3"},
      {"--start", "a,b"},
      {"--goal", "0,-1"},
      {"--target", "1 1"},
      {"--heading", "NE"},
      {"--heading", "n"},
      {"--io", "9"},
      {"--io", "seven"},
      {"--robot", "perfect"},
      {"--robot", "ideal-io7", "--io", "8"},
      {"--start-delay", "-0.1"},
      {"--start-delay", "3601"},
      {"--start-delay", "soon"},
      {"--paced", "0"},
      {"--paced", "-2"},
      {"--max-sim-seconds", "0"},
      {"--watchdog-seconds", "-1"},
      {"--hdt", "/nonexistent/hdt.txt"},
      {"--trace"},
      {"--unknown"},
      {"extra"},
  };
  for (const auto& args : bad) {
    const Expected<CommandLine> p = parse(args);
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    // Stops at the first set that is wrongly accepted, since the next check reads an error message
    // that only a failed parse has.
    ASSERT_FALSE(p) << joined;
    EXPECT_FALSE(p.message().empty()) << joined;
  }
}

// Both go to the simulated machine as numbers of its run configuration, which has no room
// for infinity; a wall-clock wait may be unbounded.
TEST(CommandLine, TimesOfTheRunMustBeFiniteAndTheErrorNamesTheOption) {
  // The first entry spells out std::pair because the element type of the list is deduced from it;
  // bare braces alone would give the compiler nothing to deduce from. 1e400 is past the largest
  // double, about 1.8e308, so it must be refused like a typed infinity.
  for (const auto& [option, value] : {std::pair{"--max-sim-seconds", "inf"},
                                      {"--max-sim-seconds", "infinity"},
                                      {"--max-sim-seconds", "nan"},
                                      {"--paced", "inf"},
                                      {"--paced", "1e400"},
                                      {"--prompt-seconds", "0"}}) {
    const Expected<CommandLine> p = parse({option, value});
    ASSERT_FALSE(p) << option << " " << value;
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix: the message must open with the option's name.
    EXPECT_EQ(p.message().rfind(std::string(option) + ": must be a", 0), 0u) << p.message();
  }
  EXPECT_TRUE(parse({"--watchdog-seconds", "inf"}));
  EXPECT_EQ(runOptions({"--prompt-seconds", "2.5"}).prompt_seconds, 2.5);
  EXPECT_EQ(runOptions({}).prompt_seconds, kDefaultPromptSeconds);
}

TEST(CommandLine, TheTimeCapFollowsTheMazeUnlessGiven) {
  EXPECT_FALSE(runOptions({}).max_sim_seconds_given);
  EXPECT_TRUE(runOptions({"--max-sim-seconds", "100"}).max_sim_seconds_given);
  // Up to 36 x 36 cells the six hours hold; beyond, 20 s a cell.
  EXPECT_EQ(defaultMaxSimSeconds(Maze(16, 16)), kDefaultMaxSimSeconds);
  EXPECT_EQ(defaultMaxSimSeconds(Maze(36, 30)), kDefaultMaxSimSeconds);
  // 4096 cells at 20 s each give 81920 s, nearly 23 hours.
  EXPECT_EQ(defaultMaxSimSeconds(Maze(64, 64)), 20.0 * 64 * 64);
  // The number of cells counts, not the longer side: 64 cells would need only 1280 s, so the
  // default stands.
  EXPECT_EQ(defaultMaxSimSeconds(Maze(64, 1)), kDefaultMaxSimSeconds);
}

TEST(CommandLine, StartAndGoalMustLieInTheMaze) {
  // Valid cells run from 0,0 to 3,2. The cases take that last cell, then step one past the edge in
  // x or in y, for start and goal alike.
  const Maze maze(4, 3);
  struct Case {
    std::vector<std::string> args;
    bool ok;
  };
  const Case cases[] = {
      {{"--start", "3,2", "--goal", "0,0"}, true},
      {{"--start", "4,0"}, false},
      {{"--start", "0,3"}, false},
      {{"--goal", "4,2"}, false},
      {{"--goal", "3,3"}, false},
      {{"--target", "9,9"}, true},
  };
  for (const Case& c : cases) {
    const Expected<void> fits = checkAgainstMaze(runOptions(c.args), maze);
    EXPECT_EQ(fits.ok(), c.ok) << c.args[0] << " " << c.args[1] << ": " << fits.message();
    if (!c.ok) {
      EXPECT_NE(fits.message().find("lies outside the 4 x 3 maze"), std::string::npos)
          << fits.message();
    }
  }
}

// The path must be found whether the mistake comes before the option or after it, and in both
// spellings, with a space or an equals sign. An option with no value after it gives an empty path.
TEST(CommandLine, FindsTheSummaryOfALineThatDidNotParse) {
  std::vector<const char*> a = {"maze-sim", "--io", "9", "--summary", "out.json"};
  EXPECT_EQ(summaryPathOf(static_cast<int>(a.size()), a.data()), "out.json");
  std::vector<const char*> b = {"maze-sim", "--summary=x.json", "--bad"};
  EXPECT_EQ(summaryPathOf(static_cast<int>(b.size()), b.data()), "x.json");
  std::vector<const char*> c = {"maze-sim", "--summary"};
  EXPECT_EQ(summaryPathOf(static_cast<int>(c.size()), c.data()), "");
}

// The installed command: --help exits 0, a bad option 64.
TEST(CommandLine, TheCommandExitsWithTheUsageStatuses) {
  // std::system returns a wait status, not the exit code itself. A command ended by a signal gives
  // -1, which matches none of the expected statuses.
  auto run = [](const std::string& args) {
    const int rc =
        std::system((std::string(MAZE_SIM_PATH) + " " + args + " >/dev/null 2>&1").c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  };
  EXPECT_EQ(run("--help"), 0);
  EXPECT_EQ(run("--io 9"), 64);
  EXPECT_EQ(run("--target 1,1 --goal 1,1"), 64);
  // A 2 x 2 maze has x from 0 to 1, so this line parses and fails only against the maze; it must
  // still end with the usage status.
  EXPECT_EQ(run("--generate 2x2 --start 2,0"), 64);
}

TEST(CommandLine, ABrokenProfileFileEndsTheCommandWithItsFieldAndLine) {
  const std::string path = testing::TempDir() + "command_line_test_broken.robot";
  std::ofstream(path) << "base = ideal-io8\nname = broken\n\nmotor.left.lag_s = -1\n";
  const std::string err = testing::TempDir() + "command_line_test_broken.err";
  const int rc = std::system(
      (std::string(MAZE_SIM_PATH) + " --robot " + path + " >/dev/null 2>" + err).c_str());
  // The exit code below means something only if the process exited by itself, so the test stops
  // here otherwise.
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 64);
  std::ifstream in(err);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "maze-sim: --robot: " + path +
                       ":4: motor.left.lag_s must be a number from 0.001 to 10, not \"-1\" (see "
                       "maze-sim --help)");
  std::remove(path.c_str());
  std::remove(err.c_str());
}

}  // namespace
}  // namespace sim
