// The summary file and the launcher's last line: every field with its type on a completed
// run and on runs cut short, and the simulated-time cap that cuts a run.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <sstream>
#include <string>

#include "tests/e2e/maze_sim_run.h"

namespace e2e {
namespace {

using nlohmann::json;

// The size is tested before the elements are read, because indexing a const json array past its
// end is undefined. [2, 2] passes; [2], [2, 2.5] and null do not.
bool isCell(const json& v) {
  return v.is_array() && v.size() == 2 && v[0].is_number_integer() && v[1].is_number_integer();
}

// type_ok is a plain function pointer, so a check must be a lambda without captures.
struct Field {
  const char* name;
  bool (*type_ok)(const json&);
};

// SummaryFile walks this table for each of its endings, so a check must accept what a completed
// run and a cut one both write: target_cell and aborted may therefore be null. is_number_integer
// refuses 5.0, while is_number takes 5 and 5.0 alike, which suits the two durations. A summary
// field that is not listed here goes unnoticed.
const Field kFields[] = {
    {"seed", [](const json& v) { return v.is_number_integer(); }},
    {"io", [](const json& v) { return v.is_number_integer(); }},
    {"cells_reachable", [](const json& v) { return v.is_number_integer(); }},
    {"cells_visited", [](const json& v) { return v.is_number_integer(); }},
    {"moves", [](const json& v) { return v.is_number_integer(); }},
    {"collisions", [](const json& v) { return v.is_number_integer(); }},
    {"sim_seconds", [](const json& v) { return v.is_number(); }},
    {"wall_seconds", [](const json& v) { return v.is_number(); }},
    {"exit_status", [](const json& v) { return v.is_number_integer(); }},
    {"final_cell", [](const json& v) { return isCell(v); }},
    {"target_cell", [](const json& v) { return v.is_null() || isCell(v); }},
    {"target_reached", [](const json& v) { return v.is_boolean(); }},
    {"aborted", [](const json& v) { return v.is_null() || v.is_string(); }},
    {"result", [](const json& v) { return v.is_string(); }},
};

// "maze-sim: key=value ..." as a map.
std::map<std::string, std::string> statusLine(const std::string& line) {
  std::map<std::string, std::string> pairs;
  std::istringstream in(line);
  std::string word;
  in >> word;
  // A non-fatal check, since ASSERT_ macros need a function returning void; the pairs are still
  // collected after a mismatch.
  EXPECT_EQ(word, "maze-sim:") << line;
  while (in >> word) {
    // The split is at the first '=', so target_cell=2,2 gives "target_cell" and "2,2". Words
    // without '=' are dropped, and a value ends at the first blank.
    const size_t eq = word.find('=');
    if (eq != std::string::npos) pairs[word.substr(0, eq)] = word.substr(eq + 1);
  }
  return pairs;
}

// Puts a summary cell into the form the last line uses: [2, 2] becomes "2,2", null becomes "none".
std::string cellWord(const json& cell) {
  return cell.is_null()
             ? "none"
             : std::to_string(cell[0].get<int>()) + "," + std::to_string(cell[1].get<int>());
}

// What one command line must lead to. abort_tag is the word after aborted= in the last line;
// "none" also demands a null aborted in the summary.
struct Ending {
  const char* name;
  std::vector<std::string> args;
  int exit_status;
  const char* abort_tag;
  const char* result;
};

void PrintTo(const Ending& c, std::ostream* os) {
  *os << c.name;
}

class SummaryFile : public testing::TestWithParam<Ending> {};

TEST_P(SummaryFile, HoldsEveryFieldWithItsTypeAndAgreesWithTheLastLine) {
  const Ending& c = GetParam();
  const SimRun run = runMazeSim(c.args, c.name);
  // Non-fatal, so a wrong status still lets the fields be compared; the object check after it is
  // fatal because everything below indexes the summary.
  EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
  ASSERT_TRUE(run.summary.is_object()) << run.err;
  for (const Field& f : kFields) {
    // Fatal, because reading an absent key from a const json object is undefined.
    ASSERT_TRUE(run.summary.contains(f.name)) << f.name;
    EXPECT_TRUE(f.type_ok(run.summary[f.name])) << f.name << " = " << run.summary[f.name];
  }
  EXPECT_EQ(run.summary["exit_status"], c.exit_status);
  // Only null or not null is compared here: the exact tag is checked against the last line.
  EXPECT_EQ(run.summary["aborted"].is_null(), std::string(c.abort_tag) == "none");
  EXPECT_EQ(run.summary["result"], c.result);

  // Not const, since operator[] on a map inserts: a key absent from the line reads as "" and fails
  // its comparison.
  auto line = statusLine(lastLine(run.err));
  EXPECT_EQ(line["aborted"], c.abort_tag);
  for (const char* key :
       {"exit_status", "cells_visited", "cells_reachable", "moves", "collisions", "seed", "io"}) {
    // dump() turns the integer 9 into "9"; a string would keep its quotes and not match.
    EXPECT_EQ(line[key], run.summary[key].dump()) << key;
  }
  EXPECT_EQ(line["final_cell"], cellWord(run.summary["final_cell"]));
  EXPECT_EQ(line["target_cell"], cellWord(run.summary["target_cell"]));
  EXPECT_EQ(line["target_reached"], run.summary["target_reached"] == true ? "yes" : "no");
}

// Completed, WrongMap and Collision share status 0 and "none", so only result tells them apart.
INSTANTIATE_TEST_SUITE_P(
    , SummaryFile,
    testing::Values(
        Ending{"Completed",
               {"--maze", dataFile("ring-3x3.txt"), "--goal", "2,2", "--seed", "9"},
               0,
               "none",
               "success"},
        Ending{
            "TimeCap", {"--goal", "5,5", "--max-sim-seconds", "5"}, 75, "sim_time_cap", "time cap"},
        Ending{"StartOutsideTheMaze",
               {"--maze", dataFile("open-2x2.txt"), "--start", "2,0", "--goal", "1,1"},
               64,
               "usage",
               "usage error"},
        Ending{"UnknownOption", {"--robot", "clumsy"}, 64, "usage", "usage error"},
        // Timed-out side readings count as walls: the map comes out with walls too many.
        Ending{"WrongMap",
               {"--goal", "3,3", "--seed", "4", "--fault", "tof-timeout:0.05"},
               0,
               "none",
               "wrong map"},
        // Every cell walled in ahead: a 1 x 1 map, the goal refused, the input ends.
        Ending{"Stopped", {"--goal", "3,3", "--fault", "tof-fail:front"}, 1, "none", "stopped"},
        // Readings this noisy steer the ideal robot into a wall; it still ends normally.
        Ending{"Collision", {"--goal", "3,3", "--fault", "noise:50"}, 0, "none", "collision"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CompletedRun, SummaryHoldsItsFigures) {
  const SimRun run = runMazeSim(
      {"--maze", dataFile("ring-3x3.txt"), "--goal", "2,2", "--seed", "9", "--io", "7"}, "run");
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.summary["seed"], 9);
  EXPECT_EQ(run.summary["io"], 7);
  EXPECT_EQ(run.summary["cells_reachable"], 9);
  EXPECT_EQ(run.summary["cells_visited"], 9);
  // Moves and simulated time get lower bounds only, while the cell counts are exact: all 9 cells
  // of the 3 x 3 maze.
  EXPECT_GT(run.summary["moves"], 0);
  EXPECT_EQ(run.summary["collisions"], 0);
  EXPECT_GT(run.summary["sim_seconds"], 10.0);
  EXPECT_EQ(run.summary["target_cell"], (std::vector<int>{2, 2}));
  EXPECT_EQ(run.summary["final_cell"], (std::vector<int>{2, 2}));
  EXPECT_EQ(run.summary["target_reached"], true);
}

TEST(SimulatedTimeCap, CutsTheRunShortWithStatus75) {
  const SimRun run = runMazeSim({"--goal", "5,5", "--max-sim-seconds", "5"}, "cap",
                                /*with_trace=*/true);
  EXPECT_EQ(run.exit_status, 75) << run.err;
  ASSERT_TRUE(run.summary.is_object()) << run.err;
  EXPECT_EQ(run.summary["exit_status"], 75);
  EXPECT_TRUE(run.summary["aborted"].is_string());
  // The run may not stop before the cap, and may overshoot it by less than half a second.
  EXPECT_GE(run.summary["sim_seconds"].get<double>(), 5.0);
  EXPECT_LT(run.summary["sim_seconds"].get<double>(), 5.5);
  // Five seconds is not enough to explore the built-in maze, let alone reach its far corner.
  EXPECT_LT(run.summary["cells_visited"], run.summary["cells_reachable"]);
  EXPECT_EQ(run.summary["target_cell"], (std::vector<int>{5, 5}));
  EXPECT_EQ(run.summary["target_reached"], false);
  EXPECT_NE(run.err.find("simulated-time cap"), std::string::npos) << run.err;
  // The leading blank makes aborted a whole key, not the tail of a longer one.
  EXPECT_NE(lastLine(run.err).find(" aborted=sim_time_cap"), std::string::npos) << run.err;
  // The trace was kept up to the cut.
  EXPECT_NE(run.trace.find("\n4.990000,,"), std::string::npos);
}

}  // namespace
}  // namespace e2e
