// The calibration's figures against the program's fixed numbers and the description file,
// with the change each one asks for. The program reads its distance sensors raw and counts
// its turns on the right wheel alone, so only odometry (ENCODER and DRIVE) follows the
// description file; the readings and the turns follow the hardware.
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/robot_check/calibration.h"
#include "tools/robot_check/program_numbers.h"

namespace robot_check {

namespace {

// How far a figure may stray before it is worth changing something.
constexpr double kTicksTolerance = 0.02;  // a share of the figure
// Also a share, not millimetres: against a file value of 100, a measured 98 passes and 104 fails.
constexpr double kWheelBaseTolerance = 0.03;
// From here on the limits are absolute, in the unit the name ends with. They are compared with
// unrounded figures, so a reading 6.4 mm off fails although its text says 6 mm.
constexpr double kSideToleranceMm = 6.0;
constexpr double kFrontStopToleranceMm = 20.0;
constexpr double kQuarterToleranceDegrees = 6.0;
constexpr double kHalfToleranceDegrees = 8.0;
constexpr double kPitchToleranceMm = 5.0;

std::string mm(double value) {
  return std::to_string(std::lround(value)) + " mm";
}

std::string whole(double value) {
  return std::to_string(std::lround(value));
}

// The buffer holds the unit, the terminator and seven characters of number, enough for the angles
// of a turn; snprintf would cut a longer text short rather than overrun.
std::string degrees(double value) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f degrees", value);
  return text;
}

// A side sensor's reading centred against what the program holds there.
void side(CheckTable& table, const char* part, const char* which, double reading, int wanted) {
  // Positive means the sensor reads too far from its wall, so the advice is to mount it nearer by
  // the same amount. With 100 wanted, a reading of 109 gives 9 and "9 mm nearer its wall".
  const double off = reading - wanted;
  const std::string found = mm(reading) + " (the program holds " + std::to_string(wanted) + ")";
  if (std::abs(off) <= kSideToleranceMm) {
    table.ok(part, found);
    return;
  }
  table.fail(part, found,
             std::string("mount the ") + which + " sensor " + mm(std::abs(off)) +
                 (off > 0 ? " nearer its wall" : " further from its wall") +
                 "; the program compares raw readings, so no description-file table moves "
                 "them");
}

// Judges the mean alone; the least and the most are only printed. Turns of 82, 98, 90 and 90
// degrees average 90 and pass, so a wide spread shows up in the text but not in the verdict.
void turn(CheckTable& table, const char* part, const TurnFigures& t, double nominal,
          double tolerance, int counts, double quarter_right_counts) {
  const double measured = t.mean;
  const std::string found = "turns " + degrees(measured) + " on average over " +
                            std::to_string(t.turns) + " (" + degrees(t.least) + " to " +
                            degrees(t.most) + "; " + std::to_string(counts) +
                            " right-wheel counts, " + degrees(nominal) + " wanted)";
  if (std::abs(measured - nominal) <= tolerance) {
    table.ok(part, found);
    return;
  }
  // Corrects by the missing or surplus angle instead of scaling the whole count, because the coast
  // after the motors go off adds about the same angle whatever the limit. With 330 counts to a
  // true quarter, a 250-count turn that makes 99 degrees is 9 over: 250 - 9 / 90 * 330 = 217.
  const double needed = counts + (nominal - measured) / 90.0 * quarter_right_counts;
  table.fail(part, found,
             "the program's counts are fixed and no description-file value changes a turn: "
             "this robot would need about " +
                 whole(needed) + " counts. A quarter turn here is " + whole(quarter_right_counts) +
                 " right-wheel counts; the program's numbers suit some 330, with about 80 "
                 "the turn loop never sees (motor speed and coast)");
}

}  // namespace

// A measurement that stopped early leaves its later figures empty, so each block checks for its
// own before dereferencing, and the rows already earned are still printed.
void reportCalibration(const CalibrationFigures& f, const DescriptionFigures& file,
                       std::optional<int> cell_pitch_mm, CheckTable& table) {
  table.section("calibration (--calibrate)");
  // The readings are stored before the dead-end test, so these rows can appear even when the
  // calibration stopped there.
  if (f.front_mm && f.left_mm && f.right_mm) {
    table.note("centred readings", "front " + mm(*f.front_mm) + ", left " + mm(*f.left_mm) +
                                       ", right " + mm(*f.right_mm));
    side(table, "right side, centred", "right", *f.right_mm, kRightWallMm);
    side(table, "left side, centred", "left", *f.left_mm, kLeftWallMm);
  }
  if (f.move_mm && f.move_odometry_mm) {
    const std::string found =
        "travels " + mm(*f.move_mm) + " (odometry at rest: " + mm(*f.move_odometry_mm) + ")";
    // Without a known pitch there is nothing to judge the travel against, so it is only noted.
    if (!cell_pitch_mm) {
      table.note("one move (330 mm)",
                 found + ": a maze for this robot has its cells that far apart");
    } else if (std::abs(*f.move_mm - *cell_pitch_mm) <= kPitchToleranceMm) {
      table.ok("one move (330 mm)", found + "; the cells are " + mm(*cell_pitch_mm) + " apart");
    } else {
      const double ticks = (file.ticks_left + file.ticks_right) / 2.0 * *f.move_mm / *cell_pitch_mm;
      table.fail("one move (330 mm)", found + "; the cells are " + mm(*cell_pitch_mm) + " apart",
                 "each move drifts " + mm(*f.move_mm - *cell_pitch_mm) +
                     " from the cells; with ENCODER 1 and ENCODER 2 at about " + whole(ticks) +
                     " a move ends on the pitch (odometry then no longer measures true "
                     "millimetres)");
    }
  }
  if (f.ticks_per_metre) {
    const std::string found = whole(*f.ticks_per_metre) + " per metre (the file: ENCODER 1 " +
                              std::to_string(file.ticks_left) + ", ENCODER 2 " +
                              std::to_string(file.ticks_right) + ")";
    // The measured figure averages both wheels, while the file has a value for each; the worse
    // match decides. Measured 10300 against 10000 and 10200 is 3% and about 1% off, and fails on
    // the first.
    const double worst = std::max(std::abs(*f.ticks_per_metre / file.ticks_left - 1.0),
                                  std::abs(*f.ticks_per_metre / file.ticks_right - 1.0));
    if (worst <= kTicksTolerance) {
      table.ok("encoder ticks", found);
    } else {
      table.fail("encoder ticks", found,
                 "set the description file's lines to ENCODER 1 " + whole(*f.ticks_per_metre) +
                     " and ENCODER 2 " + whole(*f.ticks_per_metre));
    }
  }
  if (f.front_stop_past_centre_mm) {
    // Centred reading minus the reading at rest after the stop: 110 and 85 give 25 mm past the
    // centre, too near the wall. A sensor mounted further forward reads 97 earlier, so the robot
    // stops sooner.
    const double past = *f.front_stop_past_centre_mm;
    const std::string found = "the front stop at " + std::to_string(kFrontStopMm) +
                              " leaves the robot " + mm(std::abs(past)) +
                              (past >= 0 ? " past" : " short of") + " the centre";
    if (std::abs(past) <= kFrontStopToleranceMm) {
      table.ok("front stop", found);
    } else {
      table.fail("front stop", found,
                 "mount the front sensor " + mm(std::abs(past)) +
                     (past > 0 ? " further forward" : " further back") +
                     "; the stop reading is fixed in the program");
    }
  }
  if (f.wheel_base_mm) {
    const std::string found =
        mm(*f.wheel_base_mm) + " (the file: DRIVE " + std::to_string(file.wheel_base_mm) + ")";
    // The measured base rests on the measured ticks per metre, not on the file's ENCODER values,
    // so a wrong ENCODER line does not distort this comparison.
    if (std::abs(*f.wheel_base_mm / file.wheel_base_mm - 1.0) <= kWheelBaseTolerance) {
      table.ok("wheel base", found);
    } else {
      table.fail("wheel base", found,
                 "set the description file's DRIVE line to DRIVE " + whole(*f.wheel_base_mm) +
                     " 0 0 0 (it moves the odometry's heading, not the turns)");
    }
  }
  // The turns are measured only after the quarter's counts are known, so the fallback of 0 never
  // reaches a turn row from a measured calibration.
  const double quarter = f.quarter_right_counts.value_or(0.0);
  if (f.quarter_turn) {
    turn(table, "quarter turn", *f.quarter_turn, 90.0, kQuarterToleranceDegrees, kQuarterTurnCounts,
         quarter);
  }
  if (f.half_turn) {
    // The half turn also gets the counts of a quarter, since the correction is worked out per 90
    // degrees.
    turn(table, "half turn", *f.half_turn, 180.0, kHalfToleranceDegrees, kHalfTurnCounts, quarter);
  }
  // Comes last, so the reason for stopping follows the figures gained before it.
  if (!f.stopped.empty())
    table.fail("calibration", "stopped: " + f.stopped, "see the set-up in docs/robot.md");
}

}  // namespace robot_check
