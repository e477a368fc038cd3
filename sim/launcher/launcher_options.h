// The maze-sim command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/core/expected.h"
#include "sim/launcher/goal_to_target.h"
#include "sim/launcher/program_session.h"
#include "sim/run/sim_config.h"

namespace sim {

enum class MazeSource { BuiltIn, File, Generated };

struct LaunchOptions {
  // What the simulated machine is told; its maze comes from the maze source when the run
  // starts, and its trace path is made absolute then.
  RunConfig run;
  MazeSource maze_source = MazeSource::BuiltIn;
  std::string maze_path;
  int generate_width = 0;
  int generate_height = 0;
  std::optional<TypedTarget> target;
  std::optional<Cell> goal;
  // No goal from the maze file's marks: the program's input is passed through.
  bool no_goal = false;
  std::string hdt_path;
  bool corrected_drive = false;  // --drive corrected: the description file has a MOTION line
  std::string svg_path;
  std::string html_path;
  std::string summary_path;
  double watchdog_seconds = 10.0;
  double prompt_seconds = kDefaultPromptSeconds;
  bool max_sim_seconds_given = false;  // else the cap follows the maze's size

  // --robot-binary: the executable built for the robot back-end, run on the emulated kernel
  // devices in real time (docs/robot-binary.md); empty for the simulated program.
  std::string robot_binary;
  std::vector<std::string> robot_args;  // --robot-arg, in order
  std::string robot_library;            // --robot-library; empty: the one beside maze-sim
  std::string line_record_path;         // --line-record
  std::vector<std::string> miswiring;   // --miswire, the harness's mistakes by name
};

// What a command line asks for: a run with these options, or only the help text, or only
// the simulated robot's description file.
struct CommandLine {
  LaunchOptions options;
  std::optional<std::string> help;  // --help or -h: the text to print, and nothing to run
  bool print_description = false;   // --print-hdt: the file for --io and --robot, no run
};

// A usage error's message says what is wrong ("--io: 9 not in {7,8}").
Expected<CommandLine> parseCommandLine(int argc, const char* const* argv);

// What only the maze can tell is wrong with the options: a start or goal outside it.
Expected<void> checkAgainstMaze(const LaunchOptions& options, const Maze& maze);

// The --summary file named on a command line that did not parse, so even a usage error
// leaves its summary; empty when none is named.
std::string summaryPathOf(int argc, const char* const* argv);

}  // namespace sim
