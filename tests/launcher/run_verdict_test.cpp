// The summary's result: the first that applies of the launcher's own endings, a collision,
// a stop by the program's rules, a wrong map, a missed target, and success.
#include "sim/report/run_verdict.h"

#include <gtest/gtest.h>

#include <ostream>

namespace sim {
namespace {

// Brace-initialised in the table below, so the order of the fields matters. The name becomes the
// suffix of the test's name and has to be unique and made of letters, digits or underscores.
struct VerdictCase {
  const char* name;
  RunFacts facts;
  const char* result;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// VerdictCase. With it a failing case is printed by its name instead of as raw bytes.
void PrintTo(const VerdictCase& c, std::ostream* os) {
  *os << c.name;
}

class RunVerdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(RunVerdict, NamesTheFirstThatApplies) {
  EXPECT_EQ(runResult(GetParam().facts), GetParam().result);
}

// Rows with several facts set pin the order of precedence. Four collisions under "sim_time_cap"
// still give "time cap", code 3 with two collisions gives "collision", and a wrong map with a
// missed target gives "wrong map". Rows that stop after the code leave the other facts at their
// defaults.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunVerdict,
    ::testing::Values(
        VerdictCase{"Success", {"none", 0, 0, true, true}, "success"},
        VerdictCase{"TargetMissed", {"none", 0, 0, true, false}, "target missed"},
        VerdictCase{"WrongMap", {"none", 0, 0, false, true}, "wrong map"},
        VerdictCase{"WrongMapBeforeMissed", {"none", 0, 0, false, false}, "wrong map"},
        VerdictCase{"StoppedByItsRule", {"none", 3, 0, true, false}, "stopped"},
        VerdictCase{"StoppedBySignal", {"none", 143, 0, false, false}, "stopped"},
        VerdictCase{
            "StoppedAfterTheInputWasClosed", {"input_closed", 1, 0, true, false}, "stopped"},
        VerdictCase{"Collision", {"none", 0, 1, true, true}, "collision"},
        VerdictCase{"CollisionBeforeStopped", {"none", 3, 2, false, false}, "collision"},
        VerdictCase{"TimeCapBeforeCollision", {"sim_time_cap", 75, 4, false, false}, "time cap"},
        VerdictCase{"Watchdog", {"watchdog", 70, 0, false, false}, "watchdog"},
        VerdictCase{"Interrupted", {"interrupted", 130, 0, false, false}, "interrupted"},
        VerdictCase{"InternalFault", {"internal_fault", 70, 0, false, false}, "internal fault"},
        VerdictCase{"StartFailed", {"start_failed", 70, 0, false, false}, "internal fault"},
        VerdictCase{"Usage", {"usage", 64}, "usage error"},
        VerdictCase{"MalformedMaze", {"malformed_maze", 65}, "malformed maze"},
        VerdictCase{"OutputLost", {"output_lost", 74}, "output lost"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sim
