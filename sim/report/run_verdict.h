// The run's result in one word for the summary: what a reader of a batch of runs wants to
// know first. The first that applies, in this order:
//   the launcher's own endings: "usage error", "malformed maze", "output lost" (an output it
//     could not open before the run), "internal fault", "watchdog", "time cap", "interrupted";
//   "collision"     the robot touched a wall;
//   "stopped"       the program ended by one of its own failure rules (status 1 to 5, or
//                   128 + N after a stop signal it was sent);
//   "wrong map"     it ended 0, but its wall drawing is not the true maze;
//   "target missed" it ended 0 with the true map, outside the target cell (or with none);
//   "success"       it ended 0 in the target cell with the true map, without a collision.
#pragma once

#include <string>

namespace sim {

struct RunFacts {
  std::string abort_tag = "none";  // as in the summary
  int program_status = 0;          // the run's status before any output loss is counted
  int collisions = 0;
  bool map_right = false;  // the program's wall drawing holds the true walls
  bool target_reached = false;
};

std::string runResult(const RunFacts& facts);

}  // namespace sim
