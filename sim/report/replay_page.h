// The replay page of a run: one self-contained HTML file, no network and no script from
// elsewhere, that plays the run back from its trace: the maze, the true pose and the pose the
// program believed, the program's map as it grows, the move under way, a time slider with
// play and pause, and plots of the three readings and both motor commands over time with
// the program's thresholds drawn.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "sim/core/expected.h"
#include "sim/world/maze.h"

namespace sim {

struct ReplayRun {
  Maze maze;
  double cell_pitch_mm = 180.0;
  Cell start;
  Side heading = Side::North;
  std::optional<Cell> goal;
  std::vector<std::string> caption;
  std::string trace_path;
  // At most this many samples go into the page (a long run's are thinned); events all go.
  size_t most_samples = 40000;
};

// The page, or why the trace could not be read.
Expected<std::string> renderReplayPage(const ReplayRun& run);
Expected<void> writeReplayPage(const ReplayRun& run, const std::string& path);

}  // namespace sim
