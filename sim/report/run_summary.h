// The figures of a finished run: the summary file, the launcher's last line on standard
// error, and the exit status.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/core/expected.h"
#include "sim/world/maze.h"

namespace sim {

// A phase of the job and the simulated seconds it ran between.
struct PhaseSpan {
  std::string name;  // "explore-1", "explore-2", "route"
  double from_s = 0;
  double to_s = 0;
  bool operator==(const PhaseSpan&) const = default;
};

// A wall contact begun: when, and where the body's centre was.
struct ContactAt {
  double t_s = 0;
  Cell cell;
  double x_mm = 0;  // true frame
  double y_mm = 0;
  bool operator==(const ContactAt&) const = default;
};

struct RunSummary {
  uint64_t seed = 1;
  int io = 8;
  int cells_reachable = 0;
  int cells_visited = 0;
  int moves = 0;
  int collisions = 0;
  double sim_seconds = 0;
  double wall_seconds = 0;
  int exit_status = 0;
  Cell final_cell;
  std::optional<Cell> target_cell;
  bool target_reached = false;
  std::optional<std::string> aborted;  // why the run was cut short
  std::string abort_tag = "none";      // the same in one word, for the status line
  int motor_left = 0;                  // the motor commands in force when the run ended, percent
  int motor_right = 0;
  std::string result;  // the run's result in one word (sim/report/run_verdict.h)
  std::optional<Cell> goal;         // the true cell asked for (--goal, or the maze file's)
  std::vector<PhaseSpan> phases;    // the phases begun, in order
  std::optional<int> route_moves;   // the moves of the program's move list, once printed
  std::vector<ContactAt> contacts;  // the first contacts (up to 32), in order
};

// The summary file: a JSON object of the fields above (target_cell, aborted, goal and
// route_moves null when there are none; the motors as motors_at_end; the contacts as
// collisions_at).
std::string summaryText(const RunSummary& s);
std::string summaryStatusLine(const RunSummary& s);  // "maze-sim: key=value ...\n"
Expected<void> writeSummaryFile(const RunSummary& s, const std::string& path);

}  // namespace sim
