// The trace of whole runs: a header, then rows in time order, the start first and the end
// last, a sample every 10 ms (or as asked) and the events as they happen: phases in order,
// moves that open and close, turn counts, the walls the program recorded, collisions, faults
// and signals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <tuple>

#include "sim/report/program_frame.h"
#include "sim/report/program_report.h"
#include "sim/report/run_picture.h"
#include "sim/run/trace_format.h"
#include "sim/run/trace_reader.h"
#include "sim/world/robot_choice.h"
#include "tests/e2e/maze_sim_run.h"

namespace e2e {
namespace {

using sim::TraceEvent;
using sim::TraceRow;

std::vector<TraceRow> eventsOf(const std::vector<TraceRow>& rows, TraceEvent event) {
  std::vector<TraceRow> out;
  std::copy_if(rows.begin(), rows.end(), std::back_inserter(out),
               [event](const TraceRow& r) { return r.event == event; });
  return out;
}

std::vector<TraceRow> allEvents(const std::vector<TraceRow>& rows) {
  std::vector<TraceRow> out;
  std::copy_if(rows.begin(), rows.end(), std::back_inserter(out),
               [](const TraceRow& r) { return r.event != TraceEvent::Sample; });
  return out;
}

struct Traced {
  const char* name;
  std::vector<std::string> args;
  int exit_status;
  double start_heading_deg;  // counter-clockwise from east
};

void PrintTo(const Traced& c, std::ostream* os) {
  *os << c.name;
}

class TraceFile : public testing::TestWithParam<Traced> {};

TEST_P(TraceFile, RowsInTimeOrderWithASampleEvery10Ms) {
  const Traced& c = GetParam();
  const SimRun run = runMazeSim(c.args, c.name, /*with_trace=*/true);
  ASSERT_EQ(run.exit_status, c.exit_status) << run.err;
  ASSERT_TRUE(run.trace.starts_with(sim::traceHeaderLine())) << run.trace.substr(0, 200);
  ASSERT_TRUE(run.trace.ends_with("\n"));
  const std::vector<TraceRow> rows = traceRows(run.trace);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows.front().event, TraceEvent::Start);
  EXPECT_EQ(rows.back().event, TraceEvent::End);
  EXPECT_EQ(eventsOf(rows, TraceEvent::Start).size(), 1u);
  EXPECT_EQ(eventsOf(rows, TraceEvent::End).size(), 1u);

  int64_t samples = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) {
      ASSERT_GE(rows[i].time_ns, rows[i - 1].time_ns) << "row " << i;
    }
    if (rows[i].event != TraceEvent::Sample) continue;
    ++samples;
    ASSERT_EQ(rows[i].time_ns, samples * 10'000'000) << "row " << i;
  }
  // Every whole 10 ms of the run has its sample, and no more.
  const double sim_seconds = run.summary["sim_seconds"].get<double>();
  EXPECT_EQ(samples, static_cast<int64_t>(std::floor(sim_seconds * 100.0 + 1e-9)))
      << "sim_seconds " << sim_seconds;

  // The true pose starts on the start cell's centre facing the start heading, and ends in
  // the cell the summary names.
  const double pitch = sim::builtinRobot("ideal").params.cell_pitch_mm;
  const TraceRow& first = rows.front();
  EXPECT_NEAR(first.true_x_mm, pitch / 2, 1.0);
  EXPECT_NEAR(first.true_y_mm, pitch / 2, 1.0);
  EXPECT_NEAR(first.true_heading_deg, c.start_heading_deg, 0.01);
  const std::vector<int> end_cell = {rows.back().cell.x, rows.back().cell.y};
  EXPECT_EQ(run.summary["final_cell"], end_cell);
}

INSTANTIATE_TEST_SUITE_P(
    , TraceFile,
    testing::Values(
        Traced{"Completed", {"--maze", dataFile("open-2x2.txt"), "--target", "2,1"}, 0, 90.0},
        Traced{"FacingEast",
               {"--maze", dataFile("open-2x2.txt"), "--heading", "E", "--goal", "1,1"},
               0,
               0.0},
        Traced{"CutShort", {"--goal", "5,5", "--max-sim-seconds", "3.456"}, 75, 90.0}),
    [](const auto& info) { return std::string(info.param.name); });

// An edge of the true lattice, whichever of its two cells names it.
std::tuple<int, int, bool> edgeKey(sim::Cell cell, sim::Side side) {
  if (side == sim::Side::North || side == sim::Side::East) {
    cell = sim::neighbour(cell, side);
    side = sim::opposite(side);
  }
  return {cell.x, cell.y, side == sim::Side::West};
}

struct Job {
  const char* name;
  std::vector<std::string> args;
  sim::Cell start;
  sim::Side heading = sim::Side::North;
};

void PrintTo(const Job& j, std::ostream* os) {
  *os << j.name;
}

// Whole jobs of the ideal robot, whose program never loses its place.
class IdealJobTrace : public testing::TestWithParam<Job> {};

TEST_P(IdealJobTrace, TellsTheJobAsTheProgramDidIt) {
  const Job& job = GetParam();
  const SimRun run = runMazeSim(job.args, job.name, /*with_trace=*/true);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::vector<TraceRow> rows = traceRows(run.trace);

  // The phases, once each and in order.
  std::vector<std::string> phases;
  for (const TraceRow& r : eventsOf(rows, TraceEvent::Phase)) phases.push_back(r.detail);
  EXPECT_EQ(phases, (std::vector<std::string>{"explore-2", "route"}));
  EXPECT_EQ(rows.front().phase, sim::RunPhase::Explore1);
  EXPECT_EQ(rows.back().phase, sim::RunPhase::Route);
  // The summary's phases begin where the trace's do.
  const auto& spans = run.summary["phases"];
  ASSERT_EQ(spans.size(), 3u) << spans;
  const auto phase_rows = eventsOf(rows, TraceEvent::Phase);
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(spans[i]["name"], phase_rows[i - 1].detail);
    EXPECT_NEAR(spans[i]["from_s"].get<double>(), phase_rows[i - 1].time_ns * 1e-9, 1e-6);
    EXPECT_EQ(spans[i - 1]["to_s"], spans[i]["from_s"]);
  }
  EXPECT_EQ(spans[2]["to_s"], run.summary["sim_seconds"]);
  EXPECT_EQ(run.summary["route_moves"],
            eventsOf(rows, TraceEvent::MoveEnd).size() -
                static_cast<size_t>(std::count_if(rows.begin(), rows.end(), [](const TraceRow& r) {
                  return r.event == TraceEvent::MoveEnd && r.phase != sim::RunPhase::Route;
                })));

  // Every move opens, turns or drives, and closes before the next one opens; a move's turn
  // counts reach the program's limit for its turn, which went the way its code says, and
  // every straight drive is one the world counts as a move. A phase begins between moves,
  // in the start cell, the second exploration after the first has moved.
  bool open = false;
  std::optional<double> turn_counts;
  double turned_deg = 0;
  int moves = 0, drives = 0;
  for (const TraceRow& r : allEvents(rows)) {
    switch (r.event) {
      case TraceEvent::Phase:
        EXPECT_FALSE(open) << r.detail;
        EXPECT_GT(moves, 0) << r.detail;
        EXPECT_EQ(r.program_cell, job.start) << r.detail;
        break;
      case TraceEvent::MoveStart:
        EXPECT_FALSE(open) << r.time_ns;
        open = true;
        turn_counts.reset();
        break;
      case TraceEvent::TurnEnd:
        EXPECT_TRUE(open);
        turn_counts = r.value;
        turned_deg = std::stod(r.detail.substr(r.detail.find("turned_deg=") + 11));
        break;
      case TraceEvent::DriveEnd:
        EXPECT_TRUE(open);
        ++drives;
        break;
      case TraceEvent::MoveEnd: {
        EXPECT_TRUE(open) << r.time_ns;
        open = false;
        ++moves;
        // On the ideal robot the program is where it thinks it is.
        EXPECT_EQ(r.program_cell, r.cell) << r.time_ns;
        EXPECT_EQ(r.side, r.program_heading);
        const int turn = std::stoi(r.detail.substr(r.detail.find('=') + 1));
        if (turn == 0) {
          EXPECT_FALSE(turn_counts) << r.time_ns;
        } else {
          ASSERT_TRUE(turn_counts) << r.time_ns;
          EXPECT_GE(*turn_counts, turn == 2 ? 580 : 250) << r.time_ns;
          EXPECT_LT(*turn_counts, turn == 2 ? 800 : 450) << r.time_ns;
          // Counter-clockwise is positive; the half turn goes clockwise.
          EXPECT_EQ(turned_deg > 0, turn == 1) << r.time_ns << " " << turned_deg;
        }
        break;
      }
      default:
        break;
    }
  }
  EXPECT_FALSE(open);
  EXPECT_EQ(drives, run.summary["moves"].get<int>());
  EXPECT_GE(moves, drives);
  EXPECT_LE(moves, drives + 1);  // the turn before the second exploration
  EXPECT_TRUE(eventsOf(rows, TraceEvent::Collision).empty());

  // The walls the trace says were recorded are those of the program's own wall drawing.
  std::set<std::tuple<int, int, bool>> traced;
  std::vector<sim::Cell> believed = {rows.front().program_cell};
  for (const TraceRow& r : allEvents(rows)) {
    if (r.event == TraceEvent::MoveEnd) believed.push_back(r.program_cell);
    if (r.event != TraceEvent::Wall) continue;
    ASSERT_TRUE(r.at && r.side && r.value) << r.time_ns;
    const auto key = edgeKey(*r.at, *r.side);
    if (*r.value == 1) {
      EXPECT_TRUE(traced.insert(key).second) << r.time_ns;
    } else {
      EXPECT_EQ(traced.erase(key), 1u) << r.time_ns;
    }
  }
  const sim::ProgramReport report = sim::parseProgramReport(run.out);
  ASSERT_TRUE(report.walls.complete);
  const auto frame = sim::ProgramFrame::fromVisited(job.start, job.heading, believed);
  ASSERT_TRUE(frame);
  std::set<std::tuple<int, int, bool>> drawn;
  for (const sim::CellSide& w : sim::recordedWallsInTrueFrame(report.walls, *frame)) {
    drawn.insert(edgeKey(w.cell, w.side));
  }
  EXPECT_EQ(traced, drawn);
}

INSTANTIATE_TEST_SUITE_P(, IdealJobTrace,
                         testing::Values(Job{"BuiltIn", {"--goal", "3,3"}, {0, 0}},
                                         Job{"BuiltInIo7", {"--io", "7", "--goal", "3,3"}, {0, 0}},
                                         Job{"TurnedStart",
                                             {"--maze", dataFile("hook-3x3.txt"), "--start", "1,1",
                                              "--heading", "S", "--goal", "0,0"},
                                             {1, 1},
                                             sim::Side::South},
                                         Job{"ClosedCell",
                                             {"--maze", dataFile("closed-1x1.txt"), "--target",
                                              "1,1"},
                                             {0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TraceEvents, ACollisionSaysWhereAndHowFast) {
  // A realistic run whose turn swings the body into a wall as it coasts.
  const SimRun run =
      runMazeSim({"--robot", "realistic", "--seed", "2", "--goal", "3,3"}, "collision", true);
  const std::vector<TraceRow> rows = traceRows(run.trace);
  const auto hits = eventsOf(rows, TraceEvent::Collision);
  ASSERT_EQ(static_cast<int>(hits.size()), run.summary["collisions"].get<int>());
  ASSERT_FALSE(hits.empty());
  // The summary tells the same contacts.
  const auto& told = run.summary["collisions_at"];
  ASSERT_EQ(told.size(), hits.size());
  for (size_t i = 0; i < hits.size(); ++i) {
    EXPECT_NEAR(told[i]["t_s"].get<double>(), hits[i].time_ns * 1e-9, 1e-9);
    EXPECT_EQ(told[i]["cell"], (std::vector<int>{hits[i].cell.x, hits[i].cell.y}));
    EXPECT_NEAR(told[i]["x_mm"].get<double>(), hits[i].true_x_mm, 0.5);
    EXPECT_NEAR(told[i]["y_mm"].get<double>(), hits[i].true_y_mm, 0.5);
  }
  for (const TraceRow& hit : hits) {
    ASSERT_TRUE(hit.at && hit.side && hit.value);
    EXPECT_EQ(*hit.at, hit.cell);
    EXPECT_GE(*hit.value, 0.0);
    EXPECT_TRUE(hit.detail.starts_with("turning_deg_s=")) << hit.detail;
    // Dated to the world's integration step that found it.
    EXPECT_EQ(hit.time_ns % 100'000, 0) << hit.time_ns;
  }
}

TEST(TraceEvents, FaultsAndSignalsAreDatedAndNamed) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::tuple<TraceEvent, int64_t, std::string>> expected;
  };
  const Case cases[] = {
      {{"--fault", "wheel-stall:right@40", "--goal", "3,3"},
       {{TraceEvent::Fault, 40'000'000'000, "wheel-stall:right@40"}}},
      {{"--io", "7", "--fault", "board:gone@15-15.5", "--goal", "3,3"},
       {{TraceEvent::Fault, 15'000'000'000, "board:gone@15-15.5"},
        {TraceEvent::FaultEnd, 15'500'000'000, "board:gone@15-15.5"}}},
      {{"--signal", "TERM@30", "--goal", "3,3"}, {{TraceEvent::Signal, 30'000'000'000, "TERM"}}},
  };
  for (const Case& c : cases) {
    const SimRun run = runMazeSim(c.args, c.args[1], true);
    std::vector<std::tuple<TraceEvent, int64_t, std::string>> seen;
    for (const TraceRow& r : traceRows(run.trace)) {
      if (r.event == TraceEvent::Fault || r.event == TraceEvent::FaultEnd ||
          r.event == TraceEvent::Signal) {
        seen.emplace_back(r.event, r.time_ns, r.detail);
      }
    }
    EXPECT_EQ(seen, c.expected) << c.args[1];
  }
}

TEST(TraceEvents, TheEndSaysWhy) {
  const SimRun capped = runMazeSim({"--goal", "5,5", "--max-sim-seconds", "20"}, "capped", true);
  EXPECT_EQ(traceRows(capped.trace).back().detail, "sim-time-cap");
  const SimRun ended =
      runMazeSim({"--maze", dataFile("open-2x2.txt"), "--goal", "1,1"}, "ended", true);
  EXPECT_EQ(traceRows(ended.trace).back().detail, "program-ended");
}

// A thinner or compressed trace holds the same events; only the samples thin out.
TEST(TraceEvents, ThinnedAndCompressedTracesKeepEveryEvent) {
  const std::vector<std::string> job = {"--maze", dataFile("hook-3x3.txt"), "--goal", "2,2"};
  const SimRun full = runMazeSim(job, "full", true);
  std::vector<std::string> thin_args = job;
  thin_args.insert(thin_args.end(), {"--trace-every", "250"});
  const SimRun thin = runMazeSim(thin_args, "thin", true);
  const auto full_rows = traceRows(full.trace);
  const auto thin_rows = traceRows(thin.trace);
  EXPECT_EQ(allEvents(thin_rows), allEvents(full_rows));
  const auto samples = eventsOf(thin_rows, TraceEvent::Sample);
  ASSERT_FALSE(samples.empty());
  for (const TraceRow& s : samples) EXPECT_EQ(s.time_ns % 250'000'000, 0) << s.time_ns;
  EXPECT_EQ(samples.size(), eventsOf(full_rows, TraceEvent::Sample).size() / 25);

  const std::string gz = testFile("trace.csv.gz");
  std::vector<std::string> gz_args = job;
  gz_args.insert(gz_args.end(), {"--trace", gz});
  ASSERT_EQ(runMazeSim(gz_args, "gz").exit_status, 0);
  std::vector<TraceRow> gz_rows;
  ASSERT_TRUE(sim::readTrace(gz, [&](const TraceRow& r) { gz_rows.push_back(r); }));
  EXPECT_EQ(gz_rows, full_rows);
}

}  // namespace
}  // namespace e2e
