// Recorded whole jobs. Each case's standard output, standard error (with the wall-clock
// figure blanked) and exit status are kept in tests/data/golden as they were; the trace is
// kept as its length, a digest and one line in every 500 (every 5 s), so a difference can
// be placed in time. A change that is meant to keep behaviour must keep every byte.
//
// To record anew after a change that is meant to move behaviour, run the test binary with
// MAZE_GOLDEN_RECORD=1 in the environment and commit the files it writes, saying why.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/maze_sim_run.h"

namespace {

struct GoldenCase {
  const char* name;
  std::vector<std::string> args;
  const char* shared_maze = nullptr;  // a maze of the contest collection, put first
};

void PrintTo(const GoldenCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr int kCheckpointEvery = 500;
constexpr size_t kLongestKeptErr = 32 * 1024;
constexpr size_t kEndLinesKept = 20;

std::string goldenPath(const std::string& file) {
  return std::string(GOLDEN_DATA_DIR) + "/" + file;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void spill(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// FNV-1a, 64 bits: the same digest on every machine and compiler.
uint64_t digest(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

// The trace's fingerprint: its size, its digest, and a line every 5 s of simulated time.
std::string fingerprint(const std::string& trace) {
  std::ostringstream out;
  size_t lines = 0;
  std::istringstream in(trace);
  std::string line;
  std::ostringstream checkpoints;
  while (std::getline(in, line)) {
    if (lines % kCheckpointEvery == 0) checkpoints << line << '\n';
    ++lines;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest(trace)));
  out << "bytes " << trace.size() << "\nlines " << lines << "\nfnv1a64 " << hex << "\n"
      << checkpoints.str();
  return out.str();
}

// Standard error without what depends on the machine, the wall-clock seconds; a long one
// (a message repeated thousands of times) as its size, digest, first and last lines.
std::string steadyErr(const std::string& err) {
  std::string steady = err;
  const std::string key = "wall_seconds=";
  for (size_t at = steady.find(key); at != std::string::npos; at = steady.find(key, at)) {
    at += key.size();
    size_t end = at;
    while (end < steady.size() &&
           (std::isdigit(static_cast<unsigned char>(steady[end])) || steady[end] == '.')) {
      ++end;
    }
    steady.replace(at, end - at, "*");
  }
  if (steady.size() <= kLongestKeptErr) return steady;
  std::vector<std::string> lines;
  std::istringstream in(steady);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest(steady)));
  std::ostringstream out;
  out << "bytes " << steady.size() << "\nlines " << lines.size() << "\nfnv1a64 " << hex << "\n";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i < kEndLinesKept || i + kEndLinesKept >= lines.size()) out << lines[i] << '\n';
  }
  return out.str();
}

class Golden : public testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, RunIsUnchanged) {
  const GoldenCase& c = GetParam();
  std::vector<std::string> args;
  if (c.shared_maze != nullptr) {
    const std::string maze = e2e::sharedMaze(c.shared_maze);
    SKIP_WITHOUT_CONTEST_MAZE(maze);
    args = {"--maze", maze};
  }
  args.insert(args.end(), c.args.begin(), c.args.end());
  for (std::string& a : args) {
    if (a.rfind("data:", 0) == 0) a = e2e::dataFile(a.substr(5));
  }
  const e2e::SimRun run = e2e::runMazeSim(args, c.name, /*with_trace=*/true);
  ASSERT_FALSE(run.trace.empty()) << run.err;

  const std::string stem = std::string(c.name);
  const std::string status = std::to_string(run.exit_status) + "\n";
  const std::string err = steadyErr(run.err);
  const std::string trace = fingerprint(run.trace);
  if (std::getenv("MAZE_GOLDEN_RECORD") != nullptr) {
    spill(goldenPath(stem + ".status"), status);
    spill(goldenPath(stem + ".out"), run.out);
    spill(goldenPath(stem + ".err"), err);
    spill(goldenPath(stem + ".trace"), trace);
    GTEST_SKIP() << "recorded " << stem;
  }
  ASSERT_TRUE(std::filesystem::exists(goldenPath(stem + ".out"))) << "not recorded: " << stem;
  EXPECT_EQ(status, slurp(goldenPath(stem + ".status")));
  EXPECT_EQ(run.out, slurp(goldenPath(stem + ".out")));
  EXPECT_EQ(err, slurp(goldenPath(stem + ".err")));
  EXPECT_EQ(trace, slurp(goldenPath(stem + ".trace")));
}

// Both IO versions, both profiles, three maze sizes, a start away from the corner, faults
// of both robots and a stop signal.
INSTANTIATE_TEST_SUITE_P(
    , Golden,
    testing::Values(
        GoldenCase{"builtin_ideal_io8", {"--goal", "3,3"}},
        GoldenCase{"builtin_ideal_io7", {"--io", "7", "--goal", "3,3"}},
        GoldenCase{"builtin_realistic_io8",
                   {"--robot", "realistic", "--seed", "3", "--goal", "3,3"}},
        GoldenCase{"builtin_realistic_io7",
                   {"--robot", "realistic", "--io", "7", "--seed", "4", "--goal", "3,3"}},
        GoldenCase{"builtin_start_away_realistic_io7",
                   {"--start", "2,3", "--heading", "W", "--robot", "realistic", "--io", "7",
                    "--seed", "2", "--goal", "5,0"}},
        GoldenCase{
            "hook_start_away_ideal_io8",
            {"--maze", "data:hook-3x3.txt", "--start", "1,1", "--heading", "S", "--goal", "0,0"}},
        GoldenCase{"generated16_ideal_io8",
                   {"--generate", "16x16", "--seed", "5", "--goal", "7,7"}},
        GoldenCase{"generated16_ideal_io7",
                   {"--generate", "16x16", "--seed", "6", "--io", "7", "--goal", "8,8"}},
        GoldenCase{"generated8_realistic_io8",
                   {"--generate", "8x8", "--seed", "3", "--robot", "realistic", "--goal", "7,7"}},
        GoldenCase{"contest16_ideal_io7", {"--io", "7", "--goal", "7,7"}, "japan2015-ef.txt"},
        GoldenCase{"fault_wheel_stall_io8", {"--fault", "wheel-stall:right@40", "--goal", "3,3"}},
        GoldenCase{"fault_tof_timeout_realistic_io8",
                   {"--robot", "realistic", "--fault", "tof-timeout:0.05", "--goal", "3,3"}},
        GoldenCase{"fault_board_gone_io7",
                   {"--io", "7", "--fault", "board:gone@15-15.5", "--goal", "3,3"}},
        GoldenCase{"signal_term_io8", {"--signal", "TERM@30", "--goal", "3,3"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
