// One seed, one run: two runs with the same seed write byte-identical traces, noise and all.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/e2e/maze_sim_run.h"

namespace e2e {
namespace {

struct Profile {
  const char* name;
  const char* robot;
  const char* io;
};

void PrintTo(const Profile& c, std::ostream* os) {
  *os << c.name;
}

class SameSeed : public testing::TestWithParam<Profile> {};

TEST_P(SameSeed, GivesAnIdenticalTrace) {
  const Profile& p = GetParam();
  const std::vector<std::string> args = {"--maze",  dataFile("ring-3x3.txt"),
                                         "--goal",  "2,2",
                                         "--robot", p.robot,
                                         "--io",    p.io,
                                         "--seed",  "7"};
  const SimRun first = runMazeSim(args, "first", /*with_trace=*/true);
  const SimRun second = runMazeSim(args, "second", /*with_trace=*/true);
  // A realistic run may fail its job; it must fail it the same way both times.
  EXPECT_EQ(first.exit_status, second.exit_status);
  // A trace of a whole job is thousands of lines; an empty one would prove nothing.
  ASSERT_GT(first.trace.size(), 10000u);
  EXPECT_TRUE(first.trace == second.trace) << "the traces differ";
  EXPECT_EQ(first.out, second.out);
}

INSTANTIATE_TEST_SUITE_P(, SameSeed,
                         testing::Values(Profile{"Ideal", "ideal", "8"},
                                         Profile{"Realistic", "realistic", "8"},
                                         Profile{"IdealIoBoard", "ideal", "7"},
                                         Profile{"RealisticIoBoard", "realistic", "7"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Different seeds must reach the noise at all, or the test above shows nothing for it.
TEST(OtherSeed, ChangesTheRealisticTrace) {
  const auto args = [](const char* seed) {
    return std::vector<std::string>{
        "--maze", dataFile("open-2x2.txt"), "--target", "2,1", "--robot", "realistic", "--seed",
        seed};
  };
  const SimRun one = runMazeSim(args("1"), "seed1", true);
  const SimRun two = runMazeSim(args("2"), "seed2", true);
  EXPECT_FALSE(one.trace == two.trace);
}

}  // namespace
}  // namespace e2e
