// The calibration check: the robot's own figures, measured with its own sensors as the
// ruler, against the program's fixed numbers and the description file's values.
//
// Set-up: the robot centred in a dead end (walls ahead, left and right), facing the closed
// end, with the corridor behind it at least one more cell long. The check then
//   1. reads the sensors centred at the wall ahead;
//   2. drives one move as the program does (330 mm of odometry), backwards, and measures the
//      true travel with the front sensor;
//   3. drives back in until the front reading falls to 97, as a move into a dead end ends;
//   4. turns in small steps from square to the wall ahead to square to the wall on the
//      right: the counts of a true quarter turn;
//   5. makes the program's quarter turn (250 counts) four times, both ways, each time
//      finding the next wall square again: the true angle of each;
//   6. makes the program's half turn (580 counts) four times between the side walls.
// The turns start at phases spread over the drive controller's period: on the direct-wired
// robot where the period falls moves a single turn by several degrees.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/robot_check/check_table.h"
#include "tools/robot_check/motion.h"

namespace robot_check {

// What the drive controller read from the description file.
struct DescriptionFigures {
  int ticks_left = 0;     // ENCODER 1, per metre
  int ticks_right = 0;    // ENCODER 2
  int wheel_base_mm = 0;  // DRIVE
};

// The true angles of a kind of turn made several times.
struct TurnFigures {
  double mean = 0.0, least = 0.0, most = 0.0;
  int turns = 0;
  static TurnFigures of(const std::vector<double>& angles);
};

struct CalibrationFigures {
  // Centred, facing the closed end.
  std::optional<double> front_mm, left_mm, right_mm;
  // One move: the true travel, odometry's distance at rest, and counts per true metre.
  std::optional<double> move_mm, move_odometry_mm, ticks_per_metre;
  // Where the front stop leaves the robot: positive past the centre, nearer the wall.
  std::optional<double> front_stop_past_centre_mm;
  // Right- and left-wheel counts of a true quarter turn, and the wheel base they give.
  std::optional<double> quarter_right_counts, quarter_left_counts, wheel_base_mm;
  // The program's turns.
  std::optional<TurnFigures> quarter_turn, half_turn;
  // Why the measurement stopped before its end; empty when it ran through.
  std::string stopped;
};

CalibrationFigures measureCalibration(Motion& motion, const DescriptionFigures& file);

// The figures against the program's numbers and the file's values, with what to change.
// `cell_pitch_mm`, when known, is the maze's distance between cell centres.
void reportCalibration(const CalibrationFigures& figures, const DescriptionFigures& file,
                       std::optional<int> cell_pitch_mm, CheckTable& table);

}  // namespace robot_check
