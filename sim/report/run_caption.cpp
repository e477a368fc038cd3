/*
 * Puts the outcome of a run into words for people. A nonzero exit status decides the ending by
 * itself; only a run that ended 0 is described by the cell it stopped in and whether that was the
 * goal. The caption places this ending in its second line, followed by time, coverage, moves and
 * collisions, after a first line on what was run.
 */
#include "sim/report/run_caption.h"

#include <cmath>
#include <cstdio>

namespace sim {

namespace {

std::string cellText(Cell c) {
  return std::to_string(c.x) + "," + std::to_string(c.y);
}

// Why the program or the simulator ended the run, by its exit status.
std::string ending(int status) {
  switch (status) {
    case 1:
      return "the program's input ended before a target (exit 1)";
    case 2:
      return "a turn stalled (exit 2)";
    case 3:
      return "a straight drive never ended (exit 3)";
    case 4:
      return "the front sensor gave no readings (exit 4)";
    case 64:
      return "a usage error (exit 64)";
    case 65:
      return "a malformed maze file (exit 65)";
    case 70:
      return "stopped by the watchdog or an internal fault (exit 70)";
    case 75:
      return "cut short at the simulated-time cap (exit 75)";
    default:
      break;
  }
  // The signal number is the excess over 128, so 143 reads "stopped by signal 15 (exit 143)",
  // while 128 itself gets the plain text below.
  if (status > 128)
    return "stopped by signal " + std::to_string(status - 128) + " (exit " +
           std::to_string(status) + ")";
  return "exit " + std::to_string(status);
}

}  // namespace

std::string runEnding(const RunSummary& s) {
  if (s.exit_status != 0) return ending(s.exit_status);
  // The cell is tested along with the flag because it is dereferenced for the text.
  if (s.target_cell && s.target_reached) return "reached the goal " + cellText(*s.target_cell);
  if (s.target_cell) {
    return "ended in " + cellText(s.final_cell) + ", not at the goal " + cellText(*s.target_cell);
  }
  return "ended in " + cellText(s.final_cell);
}

std::vector<std::string> runCaption(const std::string& maze_name, const RunConfig& config,
                                    const RunSummary& s) {
  std::string what = maze_name + ", seed " + std::to_string(config.seed) + ", robot " +
                     config.robot.name + ", IO " + std::to_string(config.io_version);
  char seconds[32];
  // Floored first because %.0f alone rounds to the nearest: 59.7 s is shown as 59, not 60.
  std::snprintf(seconds, sizeof seconds, "%.0f", std::floor(s.sim_seconds));
  std::string how = runEnding(s) + " after " + seconds + " s; " + std::to_string(s.cells_visited) +
                    " of " + std::to_string(s.cells_reachable) + " cells visited, " +
                    std::to_string(s.moves) + " moves, " +
                    (s.collisions == 0 ? std::string("no collision")
                                       : std::to_string(s.collisions) + " collision" +
                                             (s.collisions == 1 ? "" : "s"));
  return {what, how};
}

}  // namespace sim
