// The process seam on the simulated machine: the command really runs, and running it costs
// simulated time, with the tick going on meanwhile.
#include <cstdio>
#include <string>

#include "machine_fixture.h"
#include "platform/clock.h"
#include "platform/process.h"

namespace {

class ProcessRun : public simtest::MachineTest {};

int ticks_seen = 0;

TEST_F(ProcessRun, TheCommandRunsAndItsRunCostsTheRobotsTime) {
  ticks_seen = 0;
  clockTickStart([](int elapsed) { ticks_seen += elapsed; });
  const int64_t before = now();
  FILE* pipe = processOpen("echo simulated");
  ASSERT_NE(pipe, nullptr);
  char text[32] = {};
  ASSERT_NE(std::fgets(text, sizeof text, pipe), nullptr);
  EXPECT_EQ(std::string(text), "simulated\n");
  EXPECT_EQ(processClose(pipe), 0);
  const int64_t cost = now() - before;
  EXPECT_GE(cost, machine().timing().process_run_ns);
  EXPECT_LT(cost, machine().timing().process_run_ns + 1'000'000);
  // The wait is a wait: the 1 ms tick is delivered through it.
  EXPECT_GE(ticks_seen, static_cast<int>(machine().timing().process_run_ns / 1'000'000) - 1);
  clockTickStart(nullptr);
}

}  // namespace
