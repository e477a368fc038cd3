// The figures of a finished run: the summary file, the launcher's last line on standard
// error, and the exit status.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sim/core/expected.h"
#include "sim/world/maze.h"

namespace sim {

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
};

// The summary file: a JSON object of the fields above (target_cell and aborted null when
// there are none; the motors as motors_at_end).
std::string summaryText(const RunSummary& s);
std::string summaryStatusLine(const RunSummary& s);  // "maze-sim: key=value ...\n"
Expected<void> writeSummaryFile(const RunSummary& s, const std::string& path);

}  // namespace sim
