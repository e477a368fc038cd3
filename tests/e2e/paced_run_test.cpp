// Pacing only sleeps between samples: what is simulated, and so the trace, stays the same.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/maze_sim_run.h"

namespace e2e {
namespace {

TEST(PacedRun, GivesTheSameTraceAndOutputAsTheFlatOutRun) {
  // About 38 simulated seconds: at 50 times real time under a second of waiting.
  const std::vector<std::string> job = {"--maze", dataFile("open-2x2.txt"), "--target", "2,1"};
  std::vector<std::string> paced = job;
  paced.insert(paced.end(), {"--paced", "50"});
  const SimRun flat = runMazeSim(job, "flat", /*with_trace=*/true);
  const SimRun slow = runMazeSim(paced, "paced", /*with_trace=*/true);
  ASSERT_EQ(flat.exit_status, 0) << flat.err;
  ASSERT_EQ(slow.exit_status, 0) << slow.err;
  ASSERT_GT(flat.trace.size(), 10000u);
  EXPECT_TRUE(flat.trace == slow.trace) << "the paced trace differs";
  EXPECT_EQ(flat.out, slow.out);
  EXPECT_EQ(flat.summary["sim_seconds"], slow.summary["sim_seconds"]);
}

}  // namespace
}  // namespace e2e
