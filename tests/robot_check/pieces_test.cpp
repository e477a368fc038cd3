// robot-check's pieces that need no robot: the wall finder of its sweeps, its table, its
// command line, its calibration verdicts, and the numbers it repeats from the program, the
// robot layer's wiring and the platform's pin map.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "maze/maze_parameter.h"
#include "platform/hw/pin_map.h"
#include "sim/devices/machine.h"
#include "sim/devices/pwm_pins.h"
#include "tools/robot_check/calibration.h"
#include "tools/robot_check/check_table.h"
#include "tools/robot_check/program_numbers.h"
#include "tools/robot_check/robot_check.h"
#include "tools/robot_check/sweep.h"
#include "tools/robot_check/wiring.h"

namespace {

using robot_check::Verdict;

// ---- The wall finder ----------------------------------------------------------------------

// A sensor `forward` mm ahead of the turning centre, `wall` mm from it, looking `degrees` off
// square: what it reads (one beam; a flat-bottomed cone reading is a case of its own).
double beam(double degrees, double wall = 167.0, double forward = 88.0) {
  // Stops short of 90 degrees, where the cosine reaches zero and the quotient below has no bound;
  // beyond it the result would be negative. 2000 is simply far longer than the wall's readings
  // near square.
  if (std::abs(degrees) >= 80) return 2000;  // looking along the wall, or away from it
  const double rad = degrees * M_PI / 180.0;
  // Square on, this gives 167 - 88 = 79 mm; at 60 degrees off, 334 - 88 = 246 mm.
  return wall / std::cos(rad) - forward;
}

// A sweep from `first` to `last` degrees in steps, counts = degrees * 3.7, the wall square
// at `square`.
std::vector<robot_check::SweepPoint> sweep(double first, double last, double square,
                                           double step = 2.5) {
  // Counts start at zero wherever the sweep starts. The left wheel gets 3.9 counts a degree
  // against the right's 3.7, so a mix-up of the two wheels would show in the numbers.
  std::vector<robot_check::SweepPoint> points;
  for (double d = first; d <= last; d += step) {
    points.push_back({(d - first) * 3.7, (d - first) * 3.9, beam(d - square)});
  }
  return points;
}

// Positions are in right-wheel counts: `from` is where the search begins, and an empty `square`
// means that the finder must give no answer.
struct SquareCase {
  const char* name;
  std::vector<robot_check::SweepPoint> points;
  double from;
  std::optional<double> square;  // in counts
};

// Keeps the list of points out of the test's messages.
void PrintTo(const SquareCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<robot_check::SweepPoint> flatBottomed() {
  // A cone that returns the perpendicular while it lies inside: flat for 12 degrees about
  // square, the single beam outside.
  std::vector<robot_check::SweepPoint> points = sweep(0, 80, 37);
  // Turns the right wheel's counts back into degrees off square, which works because this sweep
  // starts at 0. The flat part reads 79 mm throughout, so the lowest reading alone does not settle
  // the answer: a finder that took the first flat point would be some 35 counts away from the
  // middle at 37 x 3.7 = 136.9.
  for (auto& p : points) {
    const double degrees = p.right / 3.7 - 37;
    if (std::abs(degrees) < 12) p.reading = beam(0);
  }
  return points;
}

class SquareToWall : public testing::TestWithParam<SquareCase> {};

// The points lie 2.5 degrees, or 9.25 counts, apart and the answer must be within 0.5 of a count,
// so picking the nearest point is not enough in general.
TEST_P(SquareToWall, FindsTheMiddleOfTheLowestReadings) {
  const SquareCase& c = GetParam();
  const std::optional<double> found =
      robot_check::squareToWall(c.points, robot_check::kSquareMarginMm, c.from);
  // Must hold before the comparison below, which dereferences both values.
  ASSERT_EQ(found.has_value(), c.square.has_value());
  if (c.square) {
    EXPECT_NEAR(*found, *c.square, 0.5);
  }
}

// NotPassedYet ends 5 degrees past square and BeganNearSquare starts 5 degrees before it. There
// the beam reads 167 / cos 5 - 88 = 79.6 mm, just 0.6 mm above the lowest, which is too small a
// rise to count as a side of the dip. In TooFewPoints the 2.5 is the square angle, not the step;
// the step keeps its default, which leaves three points at 0, 2.5 and 5 degrees.
INSTANTIATE_TEST_SUITE_P(
    , SquareToWall,
    testing::Values(SquareCase{"Symmetric", sweep(0, 80, 40), 0.0, 40 * 3.7},
                    // Square off the grid of steps: the crossings are interpolated.
                    SquareCase{"BetweenSteps", sweep(0, 80, 41.3), 0.0, 41.3 * 3.7},
                    SquareCase{"FlatBottomedCone", flatBottomed(), 0.0, 37 * 3.7},
                    // The readings still fall at the end: the wall is not passed yet.
                    SquareCase{"NotPassedYet", sweep(0, 50, 45), 0.0, std::nullopt},
                    // The sweep began near square: no rise before the lowest reading.
                    SquareCase{"BeganNearSquare", sweep(0, 80, 5), 0.0, std::nullopt},
                    // Two walls a quarter turn apart: from past the first, the second.
                    SquareCase{"TheSecondWallFromPastTheFirst",
                               [] {
                                 // The walls are square at 25 and 115 degrees, and each point
                                 // keeps the nearer of the two. They read the same at 70 degrees,
                                 // 45 from both, so the search starts at that peak: 70 x 3.7 = 259
                                 // counts. The answer is 115 x 3.7 = 425.5; a finder that ignored
                                 // `from` could settle on the first wall at 92.5.
                                 std::vector<robot_check::SweepPoint> p = sweep(0, 150, 25);
                                 for (auto& q : p)
                                   q.reading = std::min(q.reading, beam(q.right / 3.7 - 115));
                                 return p;
                               }(),
                               (25 + 45) * 3.7, 115 * 3.7},
                    SquareCase{"TooFewPoints", sweep(0, 5, 2.5), 0.0, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The position is given in right-wheel counts. 5 lies halfway between 0 and 10, so the left wheel
// is halfway between 0 and 20; 15 gives 25 in the same way. 40 is past the last point and gets
// that point's left count, 30, with no extrapolation.
TEST(SweepPoints, GiveTheLeftWheelBetweenPoints) {
  const std::vector<robot_check::SweepPoint> points = {{0, 0, 100}, {10, 20, 90}, {20, 30, 95}};
  EXPECT_DOUBLE_EQ(robot_check::leftAt(points, 5), 10);
  EXPECT_DOUBLE_EQ(robot_check::leftAt(points, 15), 25);
  EXPECT_DOUBLE_EQ(robot_check::leftAt(points, 40), 30);
}

// ---- The table ----------------------------------------------------------------------------

TEST(CheckTable, WrapsEachColumnAndPutsTheFixBelow) {
  // The expected strings fix the layout: six columns for the verdict, then the part padded to 26,
  // so the finding starts at column 32. The fix goes on lines of its own, indented by six to stand
  // under the part's name.
  robot_check::CheckTable table;
  table.section("kit");
  table.ok("description file", "found");
  table.section("back-end");
  // The long word and the long fix are there to force wrapping in both places.
  table.fail("I2C bus", std::string(40, 'x') + " and more words that wrap",
             "enable I2C in the boot configuration and reboot the robot afterwards, then run the "
             "check again to see");
  const std::string text = table.text(80);
  EXPECT_NE(text.find("kit\nok    description file          found\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nback-end\nFAIL  I2C bus"), std::string::npos) << text;
  EXPECT_NE(text.find("      fix: enable I2C"), std::string::npos) << text;
  // Measures each line up to its newline, so neither a wrapped finding nor a wrapped fix may pass
  // the 80 columns asked for.
  for (size_t begin = 0, end; (end = text.find('\n', begin)) != std::string::npos;
       begin = end + 1) {
    EXPECT_LE(end - begin, 80u) << text.substr(begin, end - begin);
  }
  EXPECT_TRUE(table.anyFailed());
  ASSERT_NE(table.find("I2C bus"), nullptr);
  // A row remembers the section that was open when it was added.
  EXPECT_EQ(table.find("I2C bus")->section, "back-end");
  EXPECT_EQ(table.find("GPIO chip"), nullptr);
}

// The bring-up tests lean on this: a whole robot may have notes and skipped rows and still count
// as having no failures. No section is opened here, so rows must also be accepted without one.
TEST(CheckTable, NotesAndSkipsAreNotFailures) {
  robot_check::CheckTable table;
  table.note("I2C bus", "not there");
  table.skip("readings", "no robot");
  EXPECT_FALSE(table.anyFailed());
}

// ---- The command line ---------------------------------------------------------------------

struct OptionsCase {
  // The fields after `accepted` matter for accepted lines alone; the loop moves on before it
  // compares them for a refused one.
  std::vector<std::string> args;
  bool accepted;
  bool spin = false, calibrate = false;
  std::optional<int> pitch = std::nullopt;
};

TEST(Options, AreReadOrRefusedWithAReason) {
  // The refusals cover a cell pitch without --calibrate, a missing value, zero, trailing letters,
  // a number too large for a 32-bit int and an unknown option.
  const OptionsCase cases[] = {
      {{}, true},
      {{"--spin"}, true, true},
      {{"--calibrate", "--cell", "180"}, true, false, true, 180},
      {{"--spin", "--calibrate"}, true, true, true},
      {{"--cell", "180"}, false},
      {{"--calibrate", "--cell"}, false},
      {{"--calibrate", "--cell", "0"}, false},
      {{"--calibrate", "--cell", "18x"}, false},
      {{"--calibrate", "--cell", "99999999999"}, false},
      {{"--turbo"}, false},
  };
  for (const OptionsCase& c : cases) {
    const robot_check::ParsedOptions parsed = robot_check::parseOptions(c.args);
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    // Asserted, since the lines below read through parsed.options.
    ASSERT_EQ(parsed.options.has_value(), c.accepted) << line;
    if (!c.accepted) {
      EXPECT_FALSE(parsed.error.empty()) << line;
      continue;
    }
    EXPECT_EQ(parsed.options->spin, c.spin) << line;
    EXPECT_EQ(parsed.options->calibrate, c.calibrate) << line;
    EXPECT_EQ(parsed.options->cell_pitch_mm, c.pitch) << line;
  }
  // Help is noticed behind another option too, not just in first place.
  EXPECT_TRUE(robot_check::parseOptions({"--spin", "--help"}).help);
}

// ---- The calibration's verdicts -----------------------------------------------------------

robot_check::CalibrationFigures fitting() {
  // A robot that passes every row the edges below look at, so a test can alter one figure and put
  // the new verdict down to it. The encoder ticks and the wheel base equal those in kFile.
  robot_check::CalibrationFigures f;
  f.front_mm = 79;
  f.left_mm = 103;
  f.right_mm = 87;
  f.move_mm = 346;
  f.move_odometry_mm = 346;
  f.ticks_per_metre = 4780;
  f.front_stop_past_centre_mm = 3;
  f.quarter_right_counts = 330;
  f.quarter_left_counts = 345;
  f.wheel_base_mm = 90;
  f.quarter_turn = robot_check::TurnFigures::of({89, 91});
  f.half_turn = robot_check::TurnFigures::of({179, 181});
  return f;
}

// Both encoders' ticks and the wheel base, as a description file would give them.
const robot_check::DescriptionFigures kFile{4780, 4780, 90};

// Reports into a fresh table on every call, so no row is left over from an earlier one. A missing
// row comes back as Skipped, which fails a test that expects Ok, Fail or Note.
Verdict verdictOf(const robot_check::CalibrationFigures& f, const char* part,
                  std::optional<int> pitch = std::nullopt) {
  robot_check::CheckTable table;
  robot_check::reportCalibration(f, kFile, pitch, table);
  const robot_check::CheckRow* row = table.find(part);
  return row != nullptr ? row->verdict : Verdict::Skipped;
}

TEST(CalibrationReport, PassesWithinEachToleranceAndFailsBeyond) {
  // Two changes to the same figure, one just within its tolerance and one just beyond. Most pairs
  // lie on opposite sides of the nominal value, so the limit is tried in both directions: the
  // right reading of 87 passes at 93, 6 over, and fails at 80.9, 6.1 under.
  struct Edge {
    const char* part;
    void (*inside)(robot_check::CalibrationFigures&);
    void (*outside)(robot_check::CalibrationFigures&);
  };
  const Edge edges[] = {
      {"encoder ticks", [](auto& f) { f.ticks_per_metre = 4780 * 1.019; },
       [](auto& f) { f.ticks_per_metre = 4780 * 0.979; }},
      {"wheel base", [](auto& f) { f.wheel_base_mm = 92.5; },
       [](auto& f) { f.wheel_base_mm = 87.1; }},
      {"right side, centred", [](auto& f) { f.right_mm = 93; }, [](auto& f) { f.right_mm = 80.9; }},
      {"left side, centred", [](auto& f) { f.left_mm = 97; }, [](auto& f) { f.left_mm = 109.1; }},
      {"front stop", [](auto& f) { f.front_stop_past_centre_mm = -20; },
       [](auto& f) { f.front_stop_past_centre_mm = 20.5; }},
      {"quarter turn",
       [](auto& f) {
         f.quarter_turn = robot_check::TurnFigures::of({84, 84});
       },
       [](auto& f) {
         f.quarter_turn = robot_check::TurnFigures::of({96.2, 96.2});
       }},
      {"half turn",
       [](auto& f) {
         f.half_turn = robot_check::TurnFigures::of({172, 188});
       },
       [](auto& f) {
         f.half_turn = robot_check::TurnFigures::of({171.5, 172.3});
       }},
  };
  // Starts from an unchanged fitting() each time, so edges do not add up. The first expectation
  // shows that the row passes before the change, which pins the later failure on that change.
  for (const Edge& e : edges) {
    EXPECT_EQ(verdictOf(fitting(), e.part), Verdict::Ok) << e.part;
    robot_check::CalibrationFigures in = fitting();
    e.inside(in);
    EXPECT_EQ(verdictOf(in, e.part), Verdict::Ok) << e.part << " inside";
    robot_check::CalibrationFigures out = fitting();
    e.outside(out);
    EXPECT_EQ(verdictOf(out, e.part), Verdict::Fail) << e.part << " outside";
  }
}

TEST(CalibrationReport, NamesTheValuesToWrite) {
  // The written values are rounded to whole numbers: 5100.4 becomes 5100 and 101.6 becomes 102.
  // The side fixes come from the readings in fitting(): 95 against 87 is 8 mm too long, so that
  // sensor has to go nearer its wall, while 96 against 103 is 7 mm too short, so that one has to
  // go further away.
  robot_check::CalibrationFigures f = fitting();
  f.ticks_per_metre = 5100.4;
  f.wheel_base_mm = 101.6;
  f.right_mm = 95;
  f.left_mm = 96;
  robot_check::CheckTable table;
  robot_check::reportCalibration(f, kFile, std::nullopt, table);
  EXPECT_NE(table.find("encoder ticks")->fix.find("ENCODER 1 5100 and ENCODER 2 5100"),
            std::string::npos);
  EXPECT_NE(table.find("wheel base")->fix.find("DRIVE 102 0 0 0"), std::string::npos);
  EXPECT_NE(table.find("right side, centred")->fix.find("8 mm nearer its wall"), std::string::npos);
  EXPECT_NE(table.find("left side, centred")->fix.find("7 mm further from its wall"),
            std::string::npos);
}

TEST(CalibrationReport, MeasuresAMoveAgainstTheCellPitchWhenGiven) {
  // Without a pitch there is nothing to judge the 346 mm move by, so the row is a note; a pitch of
  // 346 matches it exactly.
  EXPECT_EQ(verdictOf(fitting(), "one move (330 mm)"), Verdict::Note);
  EXPECT_EQ(verdictOf(fitting(), "one move (330 mm)", 346), Verdict::Ok);
  robot_check::CheckTable table;
  // A pitch of 180 is little more than half the measured move, far enough out to fail and to bring
  // up the corrected tick count.
  robot_check::reportCalibration(fitting(), kFile, 180, table);
  const robot_check::CheckRow* row = table.find("one move (330 mm)");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->verdict, Verdict::Fail);
  // 4780 x 346 / 180: odometry that reads long makes the move end sooner.
  EXPECT_NE(row->fix.find("about 9188"), std::string::npos) << row->fix;
}

TEST(CalibrationReport, SaysWhereTheMeasurementStopped) {
  // The other figures keep their defaults, and none of them may reach the table once `stopped` is
  // set. The calibration tests rely on the same row: its absence tells them that the measurement
  // ran to its end.
  robot_check::CalibrationFigures f;
  f.stopped = "no dead end around the robot";
  robot_check::CheckTable table;
  robot_check::reportCalibration(f, kFile, std::nullopt, table);
  ASSERT_NE(table.find("calibration"), nullptr);
  EXPECT_EQ(table.find("calibration")->verdict, Verdict::Fail);
  EXPECT_EQ(table.find("encoder ticks"), nullptr);
}

TEST(TurnFigures, AreTheMeanAndTheRange) {
  // The sum is 356, so the mean of the four is 89. The least and the most stand first and third,
  // so taking the range from the first and last values would fail.
  const robot_check::TurnFigures t = robot_check::TurnFigures::of({80, 92, 95, 89});
  EXPECT_DOUBLE_EQ(t.mean, 89);
  EXPECT_DOUBLE_EQ(t.least, 80);
  EXPECT_DOUBLE_EQ(t.most, 95);
  EXPECT_EQ(t.turns, 4);
}

// ---- Numbers repeated from elsewhere ------------------------------------------------------

TEST(RepeatedNumbers, AgreeWithTheProgram) {
  // These numbers are written down a second time in robot-check. A change on one side alone fails
  // here, before the check could judge a robot by outdated figures.
  EXPECT_EQ(robot_check::kMoveMm, DIST_move);
  EXPECT_EQ(robot_check::kRightWallMm, DIST_wall_RL);
  // The drive ends when the front reading less 2 is at most DIST_wall_F.
  EXPECT_EQ(robot_check::kFrontStopMm, DIST_wall_F + 2);
  EXPECT_EQ(robot_check::kStraightLeft, speed_l);
  EXPECT_EQ(robot_check::kStraightRight, speed_r);
  EXPECT_EQ(robot_check::kTurnLimitUs, TURN_limit_us);
}

TEST(RepeatedNumbers, AgreeWithThePinMapAndTheSimulatedWiring) {
  // Index 0 is the left motor and 1 the right, the same order as motors 1 and 2 in the report.
  const robot_check::MotorLines& left = robot_check::kMotorLines[0];
  const robot_check::MotorLines& right = robot_check::kMotorLines[1];
  EXPECT_EQ(left.forward.wiring_pi, sim::PwmPins::kMotorAForward);
  EXPECT_EQ(left.backward.wiring_pi, sim::PwmPins::kMotorABackward);
  EXPECT_EQ(right.forward.wiring_pi, sim::PwmPins::kMotorBForward);
  EXPECT_EQ(right.backward.wiring_pi, sim::PwmPins::kMotorBBackward);
  for (const robot_check::MotorLines& m : robot_check::kMotorLines) {
    for (const robot_check::Pin& p : {m.forward, m.backward}) {
      // The table stores every pin under both numberings, wiringPi's and the BCM one, so the pair
      // must agree with the platform's map.
      EXPECT_EQ(p.bcm, hw::wiringPiPinToBcm(p.wiring_pi)) << m.name;
    }
  }
  EXPECT_EQ(robot_check::kExpanders[0].address, sim::kTofShutdownPortAddress);
  EXPECT_EQ(robot_check::kExpanders[1].address, sim::kCounterControlPortAddress);
  EXPECT_EQ(robot_check::kExpanders[2].address, sim::kCounterDataPortAddress);
  // kRangeSensors must keep this order, because the loop matches the two lists by position; a
  // reordered entry would be compared with another sensor's shutdown pin.
  const sim::RangeSensor order[] = {sim::RangeSensor::Front, sim::RangeSensor::Left,
                                    sim::RangeSensor::Right, sim::RangeSensor::Back};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(robot_check::kRangeSensors[i].shutdown_pin, sim::tofShutdownPin(order[i]));
  }
  EXPECT_EQ(robot_check::kSensorBootAddress, sim::Vl53l0x::kDefaultAddress);
}

}  // namespace
