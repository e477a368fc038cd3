#include "sim/launcher/run_outcome.h"

namespace sim {

int exitStatusFor(const SessionOutcome& outcome, AbortCode machine_abort) {
  switch (outcome.cut) {
    case SessionCut::Watchdog:
    case SessionCut::StartFailed:
      return kExitInternal;
    case SessionCut::SimTimeCap:
      return kExitTimeCap;
    case SessionCut::None:
    case SessionCut::Interrupted:
      break;
  }
  if (machine_abort == AbortCode::SimTimeCap) return kExitTimeCap;
  if (machine_abort == AbortCode::InternalFault) return kExitInternal;
  if (!outcome.exit) return kExitInternal;
  return outcome.exit->signalled ? 128 + outcome.exit->signal : outcome.exit->code;
}

RunSummary summarize(const SessionOutcome& outcome, const RunStatus& status, int exit_status) {
  RunSummary s;
  s.cells_visited = status.visitedCount();
  s.moves = static_cast<int>(status.moves.load());
  s.collisions = static_cast<int>(status.collisions.load());
  s.sim_seconds = status.simSeconds();
  s.wall_seconds = outcome.wall_seconds;
  s.exit_status = exit_status;
  s.final_cell = {status.final_x.load(), status.final_y.load()};
  s.target_cell = outcome.target_cell;
  s.target_reached = s.target_cell.has_value() && *s.target_cell == s.final_cell;
  s.motor_left = status.motor_left.load();
  s.motor_right = status.motor_right.load();

  const auto machine_abort = static_cast<AbortCode>(status.abort_code.load());
  switch (outcome.cut) {
    case SessionCut::Watchdog:
      s.abort_tag = "watchdog";
      break;
    case SessionCut::SimTimeCap:
      s.abort_tag = "sim_time_cap";
      break;
    case SessionCut::StartFailed:
      s.abort_tag = "start_failed";
      break;
    case SessionCut::Interrupted:
      s.abort_tag = "interrupted";
      break;
    case SessionCut::None:
      break;
  }
  if (outcome.cut != SessionCut::None) {
    s.aborted = outcome.message;
  } else if (machine_abort == AbortCode::SimTimeCap) {
    s.abort_tag = "sim_time_cap";
    s.aborted = "the simulated machine reached its simulated-time cap";
  } else if (machine_abort == AbortCode::InternalFault) {
    s.abort_tag = "internal_fault";
    s.aborted = "the simulated machine reported an internal fault";
  } else if (outcome.input_closed) {
    // The program then ended by its own rule for an input without a target.
    s.abort_tag = "input_closed";
    s.aborted = *outcome.input_closed;
  }
  return s;
}

}  // namespace sim
