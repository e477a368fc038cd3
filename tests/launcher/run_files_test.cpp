// The files the launcher shares with the simulated machine: the run configuration, the
// run-status block, the kit directory and the simulated robot's description.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "sim/launcher/kit_directory.h"
#include "sim/launcher/robot_description.h"
#include "sim/run/run_status.h"
#include "sim/run/sim_config.h"
#include "sim/world/builtin_profiles.h"
#include "sim/world/robot_choice.h"

namespace sim {
namespace {

// A valid configuration that the rejection cases below spoil one at a time, so it must stay
// readable. The start lies inside the 3 x 2 maze, the robot is the one for io 7, there are two
// faults because a case overwrites faults[1], and a signal is set because another case overwrites
// its number.
RunConfig sampleConfig() {
  RunConfig c;
  c.maze = Maze(3, 2);
  c.maze.setWall({1, 0}, Side::East, true);
  c.maze.setWall({2, 0}, Side::North, true);
  c.start = {2, 1};
  c.heading = Side::West;
  c.io_version = 7;
  c.robot = builtinRobot("realistic", 7);
  // The largest 64-bit unsigned value, 2^64 - 1. A detour through a double would round it to 2^64,
  // so the round trip also shows that the seed stays an integer.
  c.seed = 18446744073709551615ull;
  c.start_delay_s = 0.0375;
  c.trace_path = "run trace.tsv";
  c.max_sim_seconds = 1234.5;
  c.paced_factor = 2.5;
  c.io_board_name = kSimBoardName;
  c.io_board_path = kSimBoardPath;
  c.faults = {*parseFault("board:garbage:0.1@2.5"), *parseFault("wheel-slip:left:0.3")};
  c.signal_number = SIGTERM;
  c.signal_at_seconds = 60.5;
  return c;
}

TEST(RunConfig, RoundTripsThroughItsFile) {
  auto kit = KitDirectory::create();
  ASSERT_TRUE(kit);
  const RunConfig c = sampleConfig();
  ASSERT_TRUE(writeRunConfig(c, kit->configPath()));
  const auto back = readRunConfig(kit->configPath());
  ASSERT_TRUE(back) << back.message();
  EXPECT_EQ(*back, c);
}

TEST(RunConfig, RejectsBrokenFieldsWithAMessage) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing. It takes the JSON by
    // reference and edits it in place.
    void (*spoil)(nlohmann::json&);
  };
  // Some values are picked because a careless conversion would hide them. 4294967299 is 2^32 + 3,
  // which cut to 32 bits is 3, the true width, and cell 256 cut to a byte is 0. The io 8 case
  // changes a number that is valid in itself, but the robot stays the one for io 7, so it is the
  // pair that must be refused.
  const Case cases[] = {
      {"missing maze", [](nlohmann::json& j) { j.erase("maze"); }},
      {"cells short", [](nlohmann::json& j) { j["maze"]["cells"].erase(0); }},
      {"zero width", [](nlohmann::json& j) { j["maze"]["width"] = 0; }},
      {"start outside",
       [](nlohmann::json& j) {
         // The maze is 3 wide, so x runs from 0 to 2 and 3 is the first column outside.
         j["start"] = {3, 0};
       }},
      {"start not a pair", [](nlohmann::json& j) { j["start"] = {1}; }},
      {"bad heading", [](nlohmann::json& j) { j["heading"] = "X"; }},
      {"bad io", [](nlohmann::json& j) { j["io"] = 9; }},
      {"bad robot", [](nlohmann::json& j) { j["robot"] = "perfect"; }},
      {"robot of the other io", [](nlohmann::json& j) { j["io"] = 8; }},
      {"negative start delay", [](nlohmann::json& j) { j["start_delay_s"] = -0.5; }},
      {"seed text", [](nlohmann::json& j) { j["seed"] = "one"; }},
      {"cap zero", [](nlohmann::json& j) { j["max_sim_seconds"] = 0; }},
      {"paced negative", [](nlohmann::json& j) { j["paced"] = -1; }},
      // Numbers an integer field cannot hold: converting them would be undefined.
      {"seed past 64 bits", [](nlohmann::json& j) { j["seed"] = 1.9e19; }},
      {"seed negative", [](nlohmann::json& j) { j["seed"] = -1; }},
      {"width fraction", [](nlohmann::json& j) { j["maze"]["width"] = 2.5; }},
      {"width huge", [](nlohmann::json& j) { j["maze"]["width"] = 1e300; }},
      {"width past int", [](nlohmann::json& j) { j["maze"]["width"] = 4294967299ll; }},
      {"cell past a byte", [](nlohmann::json& j) { j["maze"]["cells"][0] = 256; }},
      {"cell negative", [](nlohmann::json& j) { j["maze"]["cells"][0] = -1; }},
      {"cells not a list", [](nlohmann::json& j) { j["maze"]["cells"] = 6; }},
      {"start fraction",
       [](nlohmann::json& j) {
         // Truncated, 0.5 would become 0 and name a cell inside the maze, so the fraction itself
         // has to be noticed.
         j["start"] = {0.5, 0};
       }},
      {"io huge", [](nlohmann::json& j) { j["io"] = -1e20; }},
      {"bad fault", [](nlohmann::json& j) { j["faults"][1] = "wheel-slip:left:1"; }},
      {"bad signal", [](nlohmann::json& j) { j["signal"]["number"] = 9; }},
  };
  auto kit = KitDirectory::create();
  ASSERT_TRUE(kit);
  for (const Case& c : cases) {
    // Built afresh for each case, so the damage of one case does not carry into the next.
    nlohmann::json j = nlohmann::json::parse(runConfigText(sampleConfig()));
    c.spoil(j);
    // The temporary stream closes at the end of this statement, which puts the text on disk before
    // readRunConfig opens the file. Opening it again truncates what the previous case wrote.
    std::ofstream(kit->configPath()) << j.dump();
    const auto read = readRunConfig(kit->configPath());
    ASSERT_FALSE(read) << c.name;
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    // The message must name the file, while the reason after the colon is left free.
    EXPECT_EQ(read.message().rfind("bad run configuration " + kit->configPath() + ": ", 0), 0u)
        << c.name << ": " << read.message();
  }
  // Text that is no JSON at all must also come back as a failed result, not as an exception from
  // the parser.
  std::ofstream(kit->configPath()) << "{ not json";
  EXPECT_FALSE(readRunConfig(kit->configPath()));
  // A file that cannot be opened has its own message, apart from the "bad run configuration" one
  // for a file with broken content.
  const auto missing = readRunConfig(kit->root() + "/missing.json");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.message(),
            "cannot open the run configuration " + kit->root() + "/missing.json");
}

// The parent creates the block and keeps a reference into its mapping. The child opens the same
// file through the environment variable, writes, and exits. Whatever the parent then reads through
// its old reference must have come through the shared file.
TEST(RunStatus, BothMappingsSeeOneRecordAcrossProcesses) {
  // The bitmap holds every cell of the largest maze.
  static_assert(RunStatus::kBitmapSide == Maze::kMaxSide);
  constexpr int kLast = RunStatus::kBitmapSide - 1;
  auto kit = KitDirectory::create();
  ASSERT_TRUE(kit);
  // The start cell given here is both the first final cell and the first visited one, so the count
  // is 1 before any move.
  auto launcher = RunStatusMap::create(kit->statusPath(), {3, 4});
  ASSERT_TRUE(launcher) << launcher.message();
  RunStatus& s = launcher->status();
  EXPECT_EQ(s.final_x.load(), 3);
  EXPECT_EQ(s.final_y.load(), 4);
  EXPECT_TRUE(s.isVisited({3, 4}));
  EXPECT_EQ(s.visitedCount(), 1);

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Set after the fork, so the variable changes in the child alone and the test process keeps
    // its own environment.
    setenv(kStatusEnvVar, kit->statusPath().c_str(), 1);
    auto child = RunStatusMap::openFromEnvironment();
    // The child leaves through _exit, also on success. Returning would let it carry on with the
    // rest of the test program and run the destructor of kit, which removes the directory the
    // parent still uses. Failure is told by the exit status, since a gtest assertion in the child
    // would not reach the parent's results.
    if (!child) _exit(1);
    child->status().sim_time_ns.store(2500000000);
    child->status().moves.fetch_add(7);
    child->status().markVisited({kLast, kLast});
    child->status().markVisited({0, 0});
    child->status().markVisited({kLast + 1, 0});  // beyond the bitmap: ignored
    child->status().finished.store(1);
    _exit(0);
  }
  int wstatus = 0;
  // Waiting first means all the child's stores are done before the values are read below.
  ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
  ASSERT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
  EXPECT_DOUBLE_EQ(s.simSeconds(), 2.5);
  EXPECT_EQ(s.moves.load(), 7u);
  EXPECT_TRUE(s.isVisited({kLast, kLast}));
  EXPECT_TRUE(s.isVisited({0, 0}));
  EXPECT_FALSE(s.isVisited({kLast + 1, 0}));
  // The start {3, 4} and the child's two corners make 3. The cell beyond the bitmap must not add
  // to the count.
  EXPECT_EQ(s.visitedCount(), 3);
  EXPECT_EQ(s.finished.load(), 1u);
}

TEST(RunStatus, RefusesAFileThatIsNotAStatusBlock) {
  auto kit = KitDirectory::create();
  ASSERT_TRUE(kit);
  std::ofstream(kit->statusPath()) << "short";
  const auto short_file = RunStatusMap::open(kit->statusPath());
  ASSERT_FALSE(short_file);
  EXPECT_NE(short_file.message().find("wrong size"), std::string::npos);
  // The size is now right, so the size check passes and the content, all 'x', has to be caught by
  // the layout check.
  std::ofstream(kit->statusPath()) << std::string(sizeof(RunStatus), 'x');
  const auto other_layout = RunStatusMap::open(kit->statusPath());
  ASSERT_FALSE(other_layout);
  EXPECT_NE(other_layout.message().find("layout"), std::string::npos);
  EXPECT_FALSE(RunStatusMap::open(kit->root() + "/none"));
  // A value inherited from the shell that runs the tests would otherwise decide the outcome.
  unsetenv(kStatusEnvVar);
  const auto unset = RunStatusMap::openFromEnvironment();
  ASSERT_FALSE(unset);
  EXPECT_NE(unset.message().find(kStatusEnvVar), std::string::npos);
}

TEST(KitDirectory, HoldsAnExecutableUsbSearchAndGoesAway) {
  std::string root;
  {
    auto kit = KitDirectory::create();
    ASSERT_TRUE(kit);
    // Copied out because kit is destroyed at the end of this block, and the path is needed
    // afterwards to see that the directory went with it.
    root = kit->root();
    const std::string line = usbSearchLine(kSimBoardName, kSimBoardPath);
    // The quote, the dollar and the backticks would be changed or run if a shell expanded them.
    // They must come out of the tool letter for letter.
    ASSERT_TRUE(kit->writeUsbSearch(line + "it's $HOME `x`\n"));
    // popen hands the bare path to a shell, so this works only if the file has its execute
    // permission.
    FILE* p = popen(kit->usbSearchPath().c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0);
    EXPECT_EQ(out, line + "it's $HOME `x`\n");
  }
  EXPECT_FALSE(std::filesystem::exists(root));
}

// The serial link finds the board's path in the tool's output: the board's name as a whole
// word (split at blanks, '_', '-', newlines), then, after the character ending it, the
// second field split at ':' and newlines.
std::string pathTheSerialLinkFinds(const std::string& output, const std::string& name) {
  const std::string word_seps = " _-\n";
  size_t i = 0;
  while (i < output.size()) {
    const size_t begin = output.find_first_not_of(word_seps, i);
    if (begin == std::string::npos) break;
    size_t end = output.find_first_of(word_seps, begin);
    if (end == std::string::npos) end = output.size();
    if (output.compare(begin, end - begin, name) == 0) {
      // Exactly one character after the name is skipped. For the name B and the output "A
      // B-x:/p\n", the words A and B are tried, the rest is "x:/p\n", the fields are x and /p, and
      // the result is /p.
      const std::string rest = end < output.size() ? output.substr(end + 1) : "";
      std::vector<std::string> fields;
      std::string field;
      for (char c : rest) {
        if (c == ':' || c == '\n') {
          // Empty fields are dropped, so a run of separators counts as one and "second" means the
          // second field with text in it.
          if (!field.empty()) fields.push_back(field), field.clear();
        } else {
          field += c;
        }
      }
      if (!field.empty()) fields.push_back(field);
      // The first match decides. If fewer than two fields follow it, the result is empty and no
      // later occurrence of the name is tried.
      return fields.size() >= 2 ? fields[1] : "";
    }
    i = end;
  }
  return "";
}

TEST(RobotDescription, NamesTheSimulatedBoardWhereTheSerialLinkLooks) {
  EXPECT_EQ(pathTheSerialLinkFinds(usbSearchLine(kSimBoardName, kSimBoardPath), kSimBoardName),
            kSimBoardPath);
  const std::string io7 = robotDescription(builtinRobot("ideal", 7));
  // The newlines on both sides pin this to a whole line, so a longer name or a USB entry in the
  // middle of a line does not count.
  EXPECT_NE(io7.find(std::string("\nUSB 1 ") + kSimBoardName + "\n"), std::string::npos);
  EXPECT_EQ(robotDescription(builtinRobot("ideal", 8)).find("\nUSB"), std::string::npos);
}

TEST(RobotDescription, HasEveryLineTheProgramReads) {
  for (int io : {7, 8}) {
    for (const char* family : {"ideal", "realistic"}) {
      const std::string text = robotDescription(builtinRobot(family, io));
      std::istringstream in(text);
      std::string line;
      int motors = 0, sensors = 0, encoders = 0, drives = 0, tables = 0, ends = 0;
      std::vector<int> vomega;
      while (std::getline(in, line)) {
        ASSERT_EQ(line.find('\t'), std::string::npos);
        if (line.rfind("MOTOR ", 0) == 0) ++motors;
        if (line.rfind("PSD ", 0) == 0) ++sensors;
        if (line.rfind("ENCODER ", 0) == 0) ++encoders;
        if (line.rfind("DRIVE ", 0) == 0) ++drives;
        if (line.rfind("TABLE ", 0) == 0) ++tables;
        if (line == "END") ++ends;
        if (line.rfind("VOMEGA ", 0) == 0) {
          std::istringstream f(line.substr(7));
          // Numbers from all VOMEGA lines go into one list, so the size check of 7 below would
          // also fail if a full second line appeared. Reading stops at the first text that is not
          // an integer.
          for (int v; f >> v;) vomega.push_back(v);
        }
      }
      EXPECT_EQ(motors, 2);
      EXPECT_GE(sensors, 3);
      EXPECT_EQ(encoders, 2);
      EXPECT_EQ(drives, 1);
      // Every TABLE needs its END. Only the totals are compared, not their order.
      EXPECT_EQ(tables, ends);
      // Four gains, the control frequency, the dead-reckoning threshold, debug off.
      ASSERT_EQ(vomega.size(), 7u);
      EXPECT_GE(vomega[4], 1);
      EXPECT_LE(vomega[4], 1000);
      EXPECT_EQ(vomega[6], 0);
    }
  }
}

// Binary mode keeps the bytes as they are for an exact comparison. A file that cannot be opened
// gives an empty string, which the caller has to check for.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The numbers of the first line of a kind, after its type word.
std::vector<int> fieldsOf(const std::string& text, const std::string& kind) {
  std::istringstream in(text);
  std::vector<int> fields;
  for (std::string line; std::getline(in, line);) {
    // The blank after the kind keeps "ENCODER 1" from matching "ENCODER 10". When the kind
    // includes an index, that index is not among the numbers returned.
    if (line.rfind(kind + " ", 0) != 0) continue;
    std::istringstream f(line.substr(kind.size() + 1));
    for (int v; f >> v;) fields.push_back(v);
    break;
  }
  return fields;
}

// Every shipped robot profile.
std::vector<RobotProfile> shippedRobots() {
  std::vector<RobotProfile> robots;
  for (const BuiltinProfile& b : builtinProfiles())
    robots.push_back(builtinRobot(std::string(b.name)));
  return robots;
}

// One source: the simulated robot reads the repository's own file, as it stands.
TEST(RobotDescription, IsTheRepositorysFileAsItStands) {
  for (const RobotProfile& robot : shippedRobots()) {
    const std::string& file = robot.params.description_file;
    ASSERT_FALSE(file.empty()) << robot.name;
    const std::string text = slurp(std::string(MAZE_SOURCE_DIR) + "/descriptions/" + file);
    ASSERT_FALSE(text.empty()) << file;
    EXPECT_EQ(robotDescription(robot), text) << file;
    EXPECT_TRUE(checkDescriptionFile(robot)) << robot.name;
  }
  // Without an io this is the ideal-io8 profile, the name the message below begins with. Only the
  // file name is spoiled.
  RobotProfile unknown = builtinRobot("ideal");
  unknown.params.description_file = "no-such-robot.txt";
  EXPECT_EQ(checkDescriptionFile(unknown).message(),
            "ideal-io8: description.file no-such-robot.txt is not a file of descriptions/ in this "
            "build");
}

// The file tells the program the body's own encoder scale and wheel base.
TEST(RobotDescription, GivesTheFiguresTheBodyIsBuiltFor) {
  for (const RobotProfile& robot : shippedRobots()) {
    const RobotParams& body = robot.params;
    const std::string text = robotDescription(robot);
    // Pulses per millimetre times 1000 is ticks per metre. It is rounded because a product such as
    // 1799.9999 would be truncated to 1799.
    const int ticks = static_cast<int>(std::lround(body.pulses_per_mm * 1000));
    EXPECT_EQ(fieldsOf(text, "ENCODER 1"), std::vector<int>{ticks}) << robot.name;
    EXPECT_EQ(fieldsOf(text, "ENCODER 2"), std::vector<int>{ticks}) << robot.name;
    const std::vector<int> drive = fieldsOf(text, "DRIVE");
    // Must stop the test here when the line is absent, as drive[0] is read next.
    ASSERT_FALSE(drive.empty()) << robot.name;
    EXPECT_EQ(drive[0], std::lround(body.wheel_base_mm)) << robot.name;
    const std::vector<int> vomega = fieldsOf(text, "VOMEGA");
    ASSERT_EQ(vomega.size(), 7u) << robot.name;
    // A second reading of the same text, by descriptionFigures, has to agree with the numbers
    // picked out by fieldsOf above.
    const DescriptionFigures figures = descriptionFigures(text);
    EXPECT_EQ(figures.ticks_per_metre, ticks) << robot.name;
    EXPECT_EQ(figures.wheel_dist_mm, drive[0]) << robot.name;
    EXPECT_EQ(figures.control_hz, vomega[4]) << robot.name;
    EXPECT_EQ(figures.dr_limit, vomega[5]) << robot.name;
  }
}

TEST(RobotDescription, IsWhatMazeSimPrints) {
  for (const RobotProfile& robot : shippedRobots()) {
    // The name goes into a shell command unquoted, so a profile name has to be a single plain
    // word.
    const std::string command = std::string(MAZE_SIM_PATH) + " --print-hdt --robot " + robot.name;
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << command;
    // The pipe carries standard output only, so it must hold the description and nothing else,
    // down to the last byte.
    EXPECT_EQ(out, robotDescription(robot)) << command;
  }
}

}  // namespace
}  // namespace sim
