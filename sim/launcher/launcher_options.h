// The maze-sim command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/launcher/goal_to_target.h"
#include "sim/run/sim_config.h"

namespace sim {

enum class MazeSource { BuiltIn, File, Generated };

struct LaunchOptions {
  MazeSource maze_source = MazeSource::BuiltIn;
  std::string maze_path;
  int generate_width = 0;
  int generate_height = 0;
  uint64_t seed = 1;
  GridCell start;
  Compass heading = Compass::N;
  int io = 8;
  std::optional<TypedTarget> target;
  std::optional<GridCell> goal;
  RobotProfile robot = RobotProfile::Ideal;
  std::string hdt_path;
  bool corrected_drive = false;  // --drive corrected: the description file has a MOTION line
  std::string trace_path;
  std::string svg_path;
  std::string summary_path;
  double paced = 0;  // 0: flat out
  double max_sim_seconds = 6 * 3600.0;
  double watchdog_seconds = 10.0;
  std::vector<std::string> faults;  // --fault, repeatable
  int signal_number = 0;            // --signal: raised in the program at signal_at_seconds; 0 none
  double signal_at_seconds = 0;
};

struct ParsedCommandLine {
  enum class Kind { Run, Help, UsageError } kind = Kind::Run;
  LaunchOptions options;
  std::string text;  // the help text, or what is wrong
};

ParsedCommandLine parseCommandLine(int argc, const char* const* argv);

// What is wrong with options that only the maze can tell (a start or goal outside it);
// empty when nothing is.
std::string checkAgainstMaze(const LaunchOptions& options, const MazeWalls& maze);

// The --summary file named on a command line that did not parse, so even a usage error
// leaves its summary; empty when none is named.
std::string summaryPathOf(int argc, const char* const* argv);

}  // namespace sim
