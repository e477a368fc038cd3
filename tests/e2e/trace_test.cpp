// The trace file: a header naming the columns and their units, then one line every 10 ms of
// simulated time, from the first 10 ms to the end of the run, also of a run cut short.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <sstream>
#include <string>

#include "sim/run/trace_writer.h"
#include "sim/world/robot_choice.h"
#include "tests/e2e/maze_sim_run.h"

namespace e2e {
namespace {

const std::string kHeader =
    "time_s\ttrue_x_mm\ttrue_y_mm\ttrue_heading_deg\todo_x_mm\todo_y_mm\todo_heading_deg"
    "\tmotor_left_pct\tmotor_right_pct\tfront_mm\tleft_mm\tright_mm\n";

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

TEST_P(TraceFile, HasItsHeaderThenOneLinePer10Ms) {
  const Traced& c = GetParam();
  const SimRun run = runMazeSim(c.args, c.name, /*with_trace=*/true);
  ASSERT_EQ(run.exit_status, c.exit_status) << run.err;
  ASSERT_TRUE(run.trace.starts_with(kHeader)) << run.trace.substr(0, 200);

  std::istringstream in(run.trace.substr(kHeader.size()));
  std::string line;
  int64_t samples = 0;
  std::optional<sim::TraceSample> first, last;
  while (std::getline(in, line)) {
    const auto sample = sim::parseTraceSampleLine(line);
    ASSERT_TRUE(sample.has_value()) << "line " << samples + 2 << ": " << line;
    ++samples;
    ASSERT_EQ(sample->time_ns, samples * 10'000'000) << "line " << samples + 1;
    if (!first) first = sample;
    last = sample;
  }
  ASSERT_TRUE(run.trace.ends_with("\n"));
  // Every whole 10 ms of the run has its line, and no more.
  const double sim_seconds = run.summary["sim_seconds"].get<double>();
  EXPECT_EQ(samples, static_cast<int64_t>(std::floor(sim_seconds * 100.0 + 1e-9)))
      << "sim_seconds " << sim_seconds;

  // The true pose starts on the start cell's centre facing the start heading, and ends in
  // the cell the summary names.
  ASSERT_TRUE(first && last);
  const double pitch = sim::builtinRobot("ideal").params.cell_pitch_mm;
  EXPECT_NEAR(first->true_x_mm, pitch / 2, 1.0);
  EXPECT_NEAR(first->true_y_mm, pitch / 2, 1.0);
  EXPECT_NEAR(first->true_heading_deg, c.start_heading_deg, 0.01);
  const std::vector<int> end_cell = {static_cast<int>(std::floor(last->true_x_mm / pitch)),
                                     static_cast<int>(std::floor(last->true_y_mm / pitch))};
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

}  // namespace
}  // namespace e2e
