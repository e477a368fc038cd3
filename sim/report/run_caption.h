// The words under which a run is shown, in the picture and on the replay page: what ran
// (the maze, the seed, the robot) and how it ended.
#pragma once

#include <string>
#include <vector>

#include "sim/report/run_summary.h"
#include "sim/run/sim_config.h"

namespace sim {

// Two lines: "MAZE, seed N, robot ideal-io8, IO 8", then the result.
std::vector<std::string> runCaption(const std::string& maze_name, const RunConfig& config,
                                    const RunSummary& summary);

// How the run ended, in a few words: "reached the goal 3,3", "a turn stalled (exit 2)", ...
std::string runEnding(const RunSummary& summary);

}  // namespace sim
