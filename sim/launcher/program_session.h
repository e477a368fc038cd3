// One run of the control program as a child: its output passed through byte for byte and
// kept for the report, its error passed through, its input fed as asked, a wall-clock
// watchdog over its simulated time, and the simulated-time cap as a last resort.
#pragma once

#include <optional>
#include <string>

#include "sim/launcher/child_process.h"
#include "sim/launcher/goal_to_target.h"
#include "sim/launcher/typed_input.h"
#include "sim/run/run_status.h"
#include "sim/run/sim_config.h"

namespace sim {

struct SessionIo {
  int in_fd = 0;   // read for the program's input when it is passed through
  int out_fd = 1;  // the program's output goes here
  int err_fd = 2;  // the program's error, and the launcher's own lines
};

enum class InputMode { PassThrough, Target, Goal };

// How long the program may wait at its prompt, in wall time, for a target it accepts.
inline constexpr double kDefaultPromptSeconds = 300.0;

// Why the launcher ended the run itself.
enum class SessionCut { None, Watchdog, SimTimeCap, StartFailed, Interrupted };

struct SessionOptions {
  ChildSpec child;
  InputMode input = InputMode::PassThrough;
  TypedTarget target;  // InputMode::Target
  Cell goal;           // InputMode::Goal
  Cell start;
  Side heading = Side::North;
  double watchdog_seconds = 10.0;
  // Past this wall time at the prompt without a target, the program's input is closed.
  double prompt_seconds = kDefaultPromptSeconds;
  double max_sim_seconds = kDefaultMaxSimSeconds;
  // How long a child whose simulated time passed the cap may take to end by itself.
  double cap_grace_seconds = 2.0;
  // The child's time is the wall clock's (the robot binary on emulated devices): it moves
  // while the program waits at its prompt, so only a target it accepts ends the wait.
  bool real_time = false;
};

struct SessionOutcome {
  std::optional<ChildExit> exit;  // nullopt when the child never started
  SessionCut cut = SessionCut::None;
  std::string message;  // why the launcher cut the run, or could not start it
  std::string output;   // the program's standard output, its first 64 MiB
  bool prompt_seen = false;
  std::optional<ProgramFrame> frame;  // the program's map, as seen at its prompt
  // The target the program accepted, read from what was typed by the program's own rules.
  std::optional<TypedTarget> typed;
  std::optional<Cell> target_cell;  // the true cell that names (in goal mode, the goal)
  // Why the launcher closed the program's input before the input ended; the program then
  // ends by its own rule for an input without a target.
  std::optional<std::string> input_closed;
  bool output_lost = false;  // the program's standard output could not all be written
  bool error_lost = false;   // nor its standard error (or the launcher's own lines)
  double wall_seconds = 0;
};

// `status` is the mapped run-status block the child fills.
SessionOutcome runProgramSession(const SessionOptions& options, RunStatus& status,
                                 const SessionIo& io);

}  // namespace sim
