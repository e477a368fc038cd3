// The sample description file of the corrected drive says what the drive does by default:
// with it the realistic robot runs the job that --drive corrected runs, to the microsecond.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/maze_sim_run.h"

namespace e2e {
namespace {

TEST(CorrectedSample, RunsTheJobOfTheCorrectedDrive) {
  const std::vector<std::string> job = {"--robot", "realistic", "--seed", "3", "--goal", "3,3"};
  std::vector<std::string> written = job, sample = job;
  written.insert(written.end(), {"--drive", "corrected"});
  sample.insert(sample.end(),
                {"--hdt", std::string(DESCRIPTIONS_DIR) + "/direct-wired-200hz-corrected.txt"});
  const SimRun by_option = runMazeSim(written, "corrected_by_option");
  const SimRun by_sample = runMazeSim(sample, "corrected_by_sample");
  ASSERT_EQ(by_option.exit_status, 0) << lastLine(by_option.err);
  EXPECT_EQ(by_sample.exit_status, 0) << lastLine(by_sample.err);
  EXPECT_EQ(by_sample.out, by_option.out);
  for (const char* figure : {"sim_seconds", "moves", "collisions", "cells_visited"}) {
    EXPECT_EQ(by_sample.summary[figure], by_option.summary[figure]) << figure;
  }
  // Every setting is one the drive knows, in its range.
  EXPECT_EQ(by_sample.err.find("MOTION"), std::string::npos) << by_sample.err;
}

}  // namespace
}  // namespace e2e
