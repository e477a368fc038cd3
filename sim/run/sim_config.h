// The run configuration the launcher hands to the simulated machine: one JSON file in the
// kit directory, named by the environment variable MAZE_SIM_CONFIG. Both sides read and
// write it with this code, so the two cannot disagree on the format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/core/expected.h"
#include "sim/run/fault_spec.h"
#include "sim/world/maze.h"
#include "sim/world/robot_choice.h"

namespace sim {

inline constexpr const char* kConfigEnvVar = "MAZE_SIM_CONFIG";

// Six hours: well beyond the longest whole job of the contest collection (about two and a half
// hours in a 32 x 32 maze), so only a run stuck for good meets it.
inline constexpr double kDefaultMaxSimSeconds = 6 * 3600.0;
// A start delay only needs to move the program against the world's grids, which repeat
// within a second; an hour is far beyond any use.
inline constexpr double kLongestStartDelaySeconds = 3600.0;
// A larger maze gets this much a cell: the program needs about 8 s a cell in an open 64 x 64
// maze (34,000 s) and 10 in a generated one (41,000 s).
inline constexpr double kCapSecondsPerCell = 20.0;

// The cap of a run that names none.
inline double defaultMaxSimSeconds(const Maze& maze) {
  const double by_size = kCapSecondsPerCell * maze.width() * maze.height();
  return by_size > kDefaultMaxSimSeconds ? by_size : kDefaultMaxSimSeconds;
}

struct RunConfig {
  Maze maze;  // its walls; a file's S and G marks are not carried
  Cell start;
  Side heading = Side::North;
  int io_version = 8;
  // The whole profile, so the machine builds exactly the robot chosen.
  RobotProfile robot = builtinRobot("ideal");
  uint64_t seed = 1;
  // Simulated time before the program starts, the robot standing switched on meanwhile. It
  // moves the program's timeline against the world's integration grid.
  double start_delay_s = 0;
  std::string trace_path;   // empty: no trace; ending in ".gz": compressed
  int trace_every_ms = 10;  // the trace's sample period, a multiple of 10; events always
  double max_sim_seconds = kDefaultMaxSimSeconds;
  // 0: flat out; otherwise simulated time runs this many times wall time.
  double paced_factor = 0.0;
  std::string io_board_name;  // the name usbSearch prints for the simulated IO board
  std::string io_board_path;  // the device path that leads to it
  std::vector<Fault> faults;  // in command-line order
  // A stop signal the machine raises in the program when simulated time reaches
  // signal_at_seconds; 0: none.
  int signal_number = 0;
  double signal_at_seconds = 0;

  bool operator==(const RunConfig&) const = default;
};

// SIGINT, SIGTERM or SIGHUP from "INT", "TERM" or "HUP"; nothing for any other name.
std::optional<int> stopSignalFromName(const std::string& name);
// The short name of a stop signal, "INT", "TERM" or "HUP"; the number for any other.
std::string stopSignalName(int number);

// The configuration's file form, a JSON document, and the configuration it holds. A field
// missing or out of range is an error that names it.
std::string runConfigText(const RunConfig& config);
Expected<RunConfig> parseRunConfig(std::string_view text);

Expected<void> writeRunConfig(const RunConfig& config, const std::string& path);
// The messages name the file.
Expected<RunConfig> readRunConfig(const std::string& path);
// The configuration the launcher named in MAZE_SIM_CONFIG.
Expected<RunConfig> readRunConfigFromEnvironment();

}  // namespace sim
