// The duty a motor driver sees from a software-PWM line: the share of the last period high,
// whatever the phase the world looks at, and nothing once the line stays low.
#include "sim/hil/line_waveform.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using sim::hil::LineWaveform;

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kPeriod = 10 * kMs;

// `periods` periods of `high_ms` high, then low, from t = 0.
LineWaveform pwm(double high_ms, int periods) {
  LineWaveform w;
  for (int p = 0; p < periods; ++p) {
    w.set(p * kPeriod, 1);
    w.set(p * kPeriod + static_cast<int64_t>(high_ms * kMs), 0);
  }
  return w;
}

struct DutyCase {
  double high_ms;
  int percent;
};

void PrintTo(const DutyCase& c, std::ostream* os) {
  *os << c.high_ms << " ms high";
}

class SteadyPwm : public testing::TestWithParam<DutyCase> {};

TEST_P(SteadyPwm, ShowsItsDutyAtEveryPhaseOfThePeriod) {
  const DutyCase c = GetParam();
  LineWaveform w = pwm(c.high_ms, 20);
  for (int64_t t = 5 * kPeriod; t < 6 * kPeriod; t += kMs / 4) {
    EXPECT_EQ(w.dutyPercent(t, kPeriod), c.percent) << "at " << t;
  }
}

INSTANTIATE_TEST_SUITE_P(, SteadyPwm,
                         testing::Values(DutyCase{2.0, 20}, DutyCase{1.8, 18}, DutyCase{5.0, 50},
                                         DutyCase{9.9, 99}, DutyCase{0.1, 1}),
                         [](const auto& info) {
                           return "Duty" + std::to_string(info.param.percent);
                         });

TEST(LineWaveform, ALineHighThroughoutIsFullDutyAndALineNeverSetIsNone) {
  LineWaveform high;
  high.set(0, 1);
  EXPECT_EQ(high.dutyPercent(3 * kPeriod, kPeriod), 100);
  LineWaveform never;
  EXPECT_EQ(never.dutyPercent(3 * kPeriod, kPeriod), 0);
}

TEST(LineWaveform, AStoppedLineFallsToNothingWithinOnePeriod) {
  LineWaveform w = pwm(5.0, 10);  // the last period starts at 90 ms
  EXPECT_EQ(w.dutyPercent(100 * kMs, kPeriod), 50);
  EXPECT_EQ(w.dutyPercent(100 * kMs + kPeriod / 2, kPeriod), 0);
  EXPECT_EQ(w.dutyPercent(300 * kMs, kPeriod), 0);
  EXPECT_EQ(w.level(), 0);
}

TEST(LineWaveform, AChangeOfDutyShowsFromTheNextFullPeriod) {
  LineWaveform w;
  for (int p = 0; p < 10; ++p) {
    const double high_ms = p < 5 ? 2.0 : 6.0;
    w.set(p * kPeriod, 1);
    w.set(p * kPeriod + static_cast<int64_t>(high_ms * kMs), 0);
  }
  EXPECT_EQ(w.dutyPercent(50 * kMs, kPeriod), 20);
  EXPECT_EQ(w.dutyPercent(60 * kMs, kPeriod), 60);
}

TEST(LineWaveform, AnEdgeStampedBeforeTheLastCountsFromTheLast) {
  LineWaveform w;
  w.set(0, 1);
  w.set(4 * kMs, 0);
  w.set(3 * kMs, 1);  // a racing thread's stamp, earlier than the fall it follows
  EXPECT_EQ(w.level(), 1);
  // High 0..4 ms, low never (the rise counts from 4 ms): all of the period.
  EXPECT_EQ(w.dutyPercent(kPeriod, kPeriod), 100);
}

}  // namespace
