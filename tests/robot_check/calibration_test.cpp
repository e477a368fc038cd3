// The calibration check on simulated robots: the calibrated ones fit the program's numbers
// and their own description files; a robot with one figure changed on purpose (its encoder
// scale, its wheel base, a sensor's mount) is reported with that change, and only that.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/core/physics.h"
#include "sim/world/robot_choice.h"
#include "tests/robot_check/bench_robot.h"
#include "tools/robot_check/robot_check.h"

namespace {

using robot_check::Verdict;

// A row the change must fail, and the figure its text must give after `after`.
struct Failing {
  const char* part;
  const char* after;
  double value = 0.0;
  double tolerance = -1.0;  // below 0: the text need only hold `after`
};

struct CalibrationCase {
  const char* name;
  int io_version;
  const char* profile;  // the shipped family whose robot is changed
  std::function<void(sim::RobotParams&)> change;
  // Every other figure row must pass.
  std::vector<Failing> failing;
  bool noisy = false;  // the realistic spread and noise, drawn from the seed
};

// The number in `text` right after `after`, or NaN.
double numberAfter(const std::string& text, const std::string& after) {
  const size_t at = text.find(after);
  if (at == std::string::npos) return std::nan("");
  return std::strtod(text.c_str() + at + after.size(), nullptr);
}

void PrintTo(const CalibrationCase& c, std::ostream* os) {
  *os << c.name;
}

const char* const kFigureRows[] = {
    "right side, centred", "left side, centred", "encoder ticks", "front stop",
    "wheel base",          "quarter turn",       "half turn"};

sim::SensorMount& mount(sim::RobotParams& p, sim::RangeSensor s) {
  return p.sensors[static_cast<size_t>(s)];
}

class Calibrate : public testing::TestWithParam<CalibrationCase> {};

TEST_P(Calibrate, ReportsTheFiguresThatDoNotFit) {
  const CalibrationCase& c = GetParam();
  bench::BenchSpec spec;
  spec.io_version = c.io_version;
  spec.profile = c.profile;
  spec.change = c.change;
  if (c.noisy) spec.noise = sim::builtinRobot("realistic", c.io_version).noise;
  bench::BenchRobot& robot = bench::BenchRobot::install(spec);
  robot_check::CheckOptions options;
  options.calibrate = true;
  const robot_check::CheckTable table = robot_check::runRobotCheck(options);
  const std::string text = table.text();
  ASSERT_EQ(table.find("calibration"), nullptr) << "stopped early\n" << text;

  for (const char* part : kFigureRows) {
    const robot_check::CheckRow* row = table.find(part);
    ASSERT_NE(row, nullptr) << "no row " << part << "\n" << text;
    bool should_fail = false;
    for (const Failing& f : c.failing) {
      if (std::string(f.part) != part) continue;
      should_fail = true;
      const std::string said = row->found + " " + row->fix;
      EXPECT_NE(said.find(f.after), std::string::npos)
          << part << " does not say \"" << f.after << "\"\n"
          << text;
      if (f.tolerance >= 0.0) {
        EXPECT_NEAR(numberAfter(said, f.after), f.value, f.tolerance) << text;
      }
    }
    EXPECT_EQ(row->verdict, should_fail ? Verdict::Fail : Verdict::Ok) << part << "\n" << text;
  }
  EXPECT_EQ(robot.world().netDuty(sim::Wheel::Left), 0);
  EXPECT_EQ(robot.world().netDuty(sim::Wheel::Right), 0);
  EXPECT_TRUE(robot.world().collisions().empty()) << text;
}

INSTANTIATE_TEST_SUITE_P(
    , Calibrate,
    testing::Values(
        CalibrationCase{"DirectWired10Hz", 8, "ideal", nullptr, {}},
        CalibrationCase{"DirectWired200Hz", 8, "realistic", nullptr, {}},
        CalibrationCase{"IoBoard", 7, "ideal", nullptr, {}},
        // Reading noise, motors apart by a few per cent, slip: the figures still fit.
        CalibrationCase{"DirectWired10HzWithNoise", 8, "ideal", nullptr, {}, true},
        // Wheels 10 % smaller for the same encoder: 10 % more pulses a millimetre. The
        // turns then count out sooner, so they fall short too.
        CalibrationCase{"SmallerWheels",
                        8,
                        "ideal",
                        [](sim::RobotParams& p) { p.pulses_per_mm *= 1.1; },
                        {{"encoder ticks", "lines to ENCODER 1 ", 4780 * 1.1, 4780 * 1.1 * 0.005},
                         {"quarter turn", "turns"},
                         {"half turn", "turns"}}},
        CalibrationCase{"WiderWheelBase",
                        7,
                        "ideal",
                        [](sim::RobotParams& p) { p.wheel_base_mm = 100.0; },
                        // The quarter turn falls short by less than the check lets pass.
                        {{"wheel base", "line to DRIVE ", 100.0, 1.5}, {"half turn", "turns"}}},
        CalibrationCase{
            "RightSensorSetIn",
            8,
            "ideal",
            [](sim::RobotParams& p) { mount(p, sim::RangeSensor::Right).left_mm += 8.0; },
            {{"right side, centred", "95 mm"}}},
        CalibrationCase{
            "FrontSensorSetBack",
            8,
            "ideal",
            [](sim::RobotParams& p) { mount(p, sim::RangeSensor::Front).forward_mm -= 30.0; },
            {{"front stop", "further forward"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CalibrationSetUp, OutsideADeadEndSaysSoAndDoesNotMove) {
  bench::BenchSpec spec;
  spec.heading = sim::Side::North;  // facing the open corridor
  bench::BenchRobot& robot = bench::BenchRobot::install(spec);
  robot_check::CheckOptions options;
  options.calibrate = true;
  const robot_check::CheckTable table = robot_check::runRobotCheck(options);
  const robot_check::CheckRow* row = table.find("calibration");
  ASSERT_NE(row, nullptr) << table.text();
  EXPECT_EQ(row->verdict, Verdict::Fail);
  EXPECT_NE(row->found.find("dead end"), std::string::npos) << row->found;
  EXPECT_EQ(table.find("encoder ticks"), nullptr);
  EXPECT_TRUE(robot.world().moves().empty());
}

}  // namespace
