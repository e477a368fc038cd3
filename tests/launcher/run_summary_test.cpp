/*
 * Checks how the end of a run becomes an exit status, a JSON summary and a one-line status. Small
 * helpers build session outcomes by hand, so no process is started. The outcome and the machine's
 * abort code go into exitStatusFor, while summarize joins an outcome, a status block and an exit
 * status into a RunSummary. The two text forms are tested on summaries filled in directly, apart
 * from that joining step.
 */
#include "sim/launcher/run_outcome.h"

#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

namespace sim {
namespace {

// The three values are whether a signal ended the child, its exit code, and the signal number. The
// one that does not apply is 0.
SessionOutcome exitedWith(int code) {
  SessionOutcome o;
  o.exit = ChildExit{false, code, 0};
  return o;
}

SessionOutcome killedBy(int sig) {
  SessionOutcome o;
  o.exit = ChildExit{true, 0, sig};
  return o;
}

// Works on its own copy, so a cut can be laid over any ending, for example a child killed by
// signal 9 because the watchdog fired.
SessionOutcome cut(SessionOutcome o, SessionCut c) {
  o.cut = c;
  o.message = "cut";
  return o;
}

TEST(ExitStatus, MapsEveryEnding) {
  struct Case {
    const char* name;
    SessionOutcome outcome;
    AbortCode machine;
    int status;
  };
  // A plain signal death gives 128 plus the signal, so 15 becomes 143 and 11 becomes 139. A cut by
  // the launcher takes precedence: the watchdog's kill gives 70, not 128 + 9 = 137. The machine's
  // abort code likewise overrides the program's own status, as where exit 1 with the time cap
  // gives 75.
  const Case cases[] = {
      {"program 0", exitedWith(0), AbortCode::None, 0},
      {"program 3", exitedWith(3), AbortCode::None, 3},
      {"SIGTERM", killedBy(15), AbortCode::None, 143},
      {"SIGSEGV", killedBy(11), AbortCode::None, 139},
      {"watchdog", cut(killedBy(9), SessionCut::Watchdog), AbortCode::None, 70},
      {"launcher cap", cut(killedBy(9), SessionCut::SimTimeCap), AbortCode::None, 75},
      {"machine cap", exitedWith(75), AbortCode::SimTimeCap, 75},
      {"machine cap other status", exitedWith(1), AbortCode::SimTimeCap, 75},
      {"machine fault", exitedWith(1), AbortCode::InternalFault, 70},
      {"never started", cut(SessionOutcome{}, SessionCut::StartFailed), AbortCode::None, 70},
      {"interrupted", cut(killedBy(2), SessionCut::Interrupted), AbortCode::None, 130},
  };
  for (const Case& c : cases) EXPECT_EQ(exitStatusFor(c.outcome, c.machine), c.status) << c.name;
}

TEST(Summary, HoldsExactlyTheAgreedFields) {
  RunSummary s;
  s.seed = 7;
  s.io = 7;
  s.cells_reachable = 16;
  s.cells_visited = 15;
  s.moves = 40;
  s.collisions = 1;
  s.sim_seconds = 812.5;
  s.wall_seconds = 1.25;
  s.exit_status = 0;
  s.final_cell = {3, 2};
  s.target_cell = Cell{3, 2};
  s.target_reached = true;
  const nlohmann::json j = nlohmann::json::parse(summaryText(s));
  std::set<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.insert(k);
  // Sets are compared for equality, so an added key fails as much as a lost one. Fields without a
  // value must still be present, as null or as an empty list.
  EXPECT_EQ(keys, (std::set<std::string>{"seed", "io", "cells_reachable", "cells_visited", "moves",
                                         "collisions", "sim_seconds", "wall_seconds", "exit_status",
                                         "final_cell", "target_cell", "target_reached", "aborted",
                                         "motors_at_end", "result", "goal", "phases", "route_moves",
                                         "collisions_at"}));
  // A count written as 16.0 would still compare equal to 16, so the JSON type is checked
  // separately.
  for (const char* k :
       {"seed", "io", "cells_reachable", "cells_visited", "moves", "collisions", "exit_status"}) {
    EXPECT_TRUE(j[k].is_number_integer()) << k;
  }
  EXPECT_EQ(j["seed"], 7);
  EXPECT_EQ(j["cells_visited"], 15);
  EXPECT_TRUE(j["sim_seconds"].is_number());
  EXPECT_DOUBLE_EQ(j["sim_seconds"].get<double>(), 812.5);
  EXPECT_EQ(j["final_cell"], nlohmann::json({3, 2}));
  EXPECT_EQ(j["target_cell"], nlohmann::json({3, 2}));
  EXPECT_EQ(j["target_reached"], true);
  EXPECT_TRUE(j["aborted"].is_null());
  EXPECT_TRUE(j["goal"].is_null());
  EXPECT_TRUE(j["route_moves"].is_null());
  EXPECT_EQ(j["phases"], nlohmann::json::array());
  EXPECT_EQ(j["collisions_at"], nlohmann::json::array());

  // The same summary with its optional parts filled in, to see the null and empty fields above
  // take their full form.
  s.goal = Cell{3, 2};
  s.route_moves = 9;
  s.phases = {{"explore-1", 0, 300.5}, {"route", 300.5, 812.5}};
  s.contacts = {{12.25, {1, 0}, 270, 95.5}};
  const nlohmann::json full = nlohmann::json::parse(summaryText(s));
  EXPECT_EQ(full["goal"], nlohmann::json({3, 2}));
  EXPECT_EQ(full["route_moves"], 9);
  EXPECT_EQ(full["phases"], nlohmann::json::parse(R"([{"name": "explore-1", "from_s": 0.0,
      "to_s": 300.5}, {"name": "route", "from_s": 300.5, "to_s": 812.5}])"));
  EXPECT_EQ(full["collisions_at"], nlohmann::json::parse(R"([{"t_s": 12.25, "cell": [1, 0],
      "x_mm": 270.0, "y_mm": 95.5}])"));

  // With no target the field goes back to null rather than to some default cell.
  s.target_cell.reset();
  s.target_reached = false;
  s.aborted = "watchdog: simulated time stood still";
  const nlohmann::json k = nlohmann::json::parse(summaryText(s));
  EXPECT_TRUE(k["target_cell"].is_null());
  EXPECT_EQ(k["aborted"], "watchdog: simulated time stood still");
}

TEST(Summary, StatusLineIsOneLineOfKeyValuePairs) {
  RunSummary s;
  s.exit_status = 75;
  // The fourth decimal is there to be dropped: the line prints three, giving 21600.000.
  s.sim_seconds = 21600.0004;
  s.final_cell = {1, 0};
  s.abort_tag = "sim_time_cap";
  // The line must carry the short tag instead of this message, whose blanks would split into words
  // without an '='.
  s.aborted = "a message with spaces";
  const std::string line = summaryStatusLine(s);
  ASSERT_EQ(line.rfind("maze-sim: ", 0), 0u);
  ASSERT_EQ(line.back(), '\n');
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
  // The prefix "maze-sim: " is 10 characters long, so the pairs start at index 10.
  std::istringstream words(line.substr(10));
  std::set<std::string> keys;
  for (std::string w; words >> w;) {
    const size_t eq = w.find('=');
    ASSERT_NE(eq, std::string::npos) << w;
    keys.insert(w.substr(0, eq));
  }
  for (const char* k :
       {"exit_status", "sim_seconds", "wall_seconds", "cells_visited", "cells_reachable", "moves",
        "collisions", "final_cell", "target_cell", "target_reached", "aborted"}) {
    EXPECT_TRUE(keys.count(k)) << k;
  }
  // The blank after each value shows that it ends there. The aborted pair is followed by the
  // newline instead, so it has to come last.
  EXPECT_NE(line.find("exit_status=75 "), std::string::npos);
  EXPECT_NE(line.find("sim_seconds=21600.000 "), std::string::npos);
  EXPECT_NE(line.find("final_cell=1,0 "), std::string::npos);
  EXPECT_NE(line.find("target_cell=none "), std::string::npos);
  EXPECT_NE(line.find("aborted=sim_time_cap\n"), std::string::npos);
}

void expectPhases(const std::vector<PhaseSpan>& got, const std::vector<PhaseSpan>& expected) {
  // A failed ASSERT leaves this helper but not the test that called it. Here it keeps the loop
  // from indexing past the shorter list.
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].name, expected[i].name);
    EXPECT_NEAR(got[i].from_s, expected[i].from_s, 1e-9) << got[i].name;
    EXPECT_NEAR(got[i].to_s, expected[i].to_s, 1e-9) << got[i].name;
  }
}

TEST(Summary, TakesTheMachinesFigures) {
  auto kit_status = std::make_unique<RunStatus>();
  RunStatus& st = *kit_status;
  st.sim_time_ns.store(90000000000);
  st.moves.store(12);
  st.collisions.store(2);
  st.final_x.store(1);
  st.final_y.store(1);
  st.abort_code.store(0);
  // The block is made without RunStatusMap::create, so the test itself clears the bitmap before
  // marking cells.
  for (auto& w : st.visited) w.store(0);
  st.markVisited({0, 0});
  st.markVisited({1, 0});
  st.markVisited({1, 1});
  // Each phase runs until the next one starts, and the last until the simulated time: 0 to 60, 60
  // to 61.5, 61.5 to 90 seconds.
  st.explore2_from_ns.store(60'000'000'000);
  st.route_from_ns.store(61'500'000'000);
  st.contacts[0].t_ns.store(12'345'000'000);
  st.contacts[0].x_mm.store(270);
  st.contacts[0].y_mm.store(96);
  st.contacts[0].cell_x.store(1);
  st.contacts[1].t_ns.store(20'000'000'000);
  st.contacts[2].t_ns.store(30'000'000'000);  // beyond the count: not a contact of this run
  SessionOutcome o = exitedWith(0);
  o.target_cell = Cell{1, 1};
  o.wall_seconds = 0.5;
  // The list holds three moves, and the blank line after it marks it as complete.
  o.output = "移动指令打印：\n3 3 0 \n\n";
  const RunSummary s = summarize(o, st, 0);
  expectPhases(s.phases, {{"explore-1", 0, 60}, {"explore-2", 60, 61.5}, {"route", 61.5, 90}});
  EXPECT_EQ(s.route_moves, 3);
  ASSERT_EQ(s.contacts.size(), 2u);
  EXPECT_NEAR(s.contacts[0].t_s, 12.345, 1e-9);
  EXPECT_EQ(s.contacts[0].cell, (Cell{1, 0}));
  EXPECT_EQ(s.contacts[0].x_mm, 270);
  EXPECT_EQ(s.contacts[0].y_mm, 96);
  EXPECT_DOUBLE_EQ(s.contacts[1].t_s, 20);
  EXPECT_EQ(s.cells_visited, 3);
  EXPECT_EQ(s.moves, 12);
  EXPECT_EQ(s.collisions, 2);
  EXPECT_DOUBLE_EQ(s.sim_seconds, 90);
  EXPECT_EQ(s.final_cell, (Cell{1, 1}));
  // The target {1, 1} equals the final cell stored in the block.
  EXPECT_TRUE(s.target_reached);
  EXPECT_FALSE(s.aborted);

  st.abort_code.store(static_cast<uint32_t>(AbortCode::SimTimeCap));
  // The final cell is still {1, 1}, so this target counts as not reached.
  o.target_cell = Cell{0, 1};
  // A run cut short in its first exploration; a move list cut short is no route.
  st.explore2_from_ns.store(0);
  // A start time of 0 means the phase never began, so the first exploration takes the whole 90
  // seconds.
  st.route_from_ns.store(0);
  // The same three numbers without the line end and blank line that close the list, so no move
  // count may be reported.
  o.output = "移动指令打印：\n3 3 0";
  const RunSummary capped = summarize(o, st, 75);
  expectPhases(capped.phases, {{"explore-1", 0, 90}});
  EXPECT_FALSE(capped.route_moves);
  EXPECT_FALSE(capped.target_reached);
  EXPECT_TRUE(capped.aborted);
  EXPECT_EQ(capped.abort_tag, "sim_time_cap");
}

}  // namespace
}  // namespace sim
