/*
 * Condenses a finished session into an exit status and a RunSummary, then renders that summary as
 * JSON or as one status line. The status and the summary both rank the session's own cut above an
 * abort the machine reported. The exit status is worked out separately and passed into summarize,
 * which only stores it.
 */
#include "sim/run_summary.h"

#include <cstdio>
#include <fstream>

namespace sim {

namespace {

std::string cellText(const std::optional<GridCell>& c) {
  return c ? std::to_string(c->x) + "," + std::to_string(c->y) : "none";
}

std::string seconds3(double s) {
  char buf[48];
  // snprintf never writes past buf; a number too long for it is cut off.
  std::snprintf(buf, sizeof buf, "%.3f", s);
  return buf;
}

}  // namespace

// The first cause that applies decides: the session's cut, then the machine's abort, then the
// program's own exit.
int exitStatusFor(const SessionOutcome& outcome, AbortCode machine_abort) {
  switch (outcome.cut) {
    case SessionCut::Watchdog:
    case SessionCut::StartFailed:
      return kExitInternal;
    case SessionCut::SimTimeCap:
      return kExitTimeCap;
    case SessionCut::None:
    // An interrupted session has no status of its own here, so the later checks decide as if
    // nothing had been cut.
    case SessionCut::Interrupted:
      break;
  }
  if (machine_abort == AbortCode::SimTimeCap) return kExitTimeCap;
  if (machine_abort == AbortCode::InternalFault) return kExitInternal;
  // Without a recorded exit there is no program status to pass on, so this counts as internal.
  if (!outcome.exit) return kExitInternal;
  // Follows the shell convention for signals: a program ended by signal 9 gives 137, while one
  // that exits with code 3 gives 3.
  return outcome.exit->signalled ? 128 + outcome.exit->signal : outcome.exit->code;
}

// Leaves seed, io and cells_reachable untouched, since neither argument is read for them; the
// caller fills them in before the summary is written out.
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
  // Compares only the last position, so a run that crossed the target and moved on counts as not
  // reached. Without a target this is false.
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
  // A session cut supplies its own message and hides any machine abort. Machine aborts get fixed
  // texts, and a run with neither leaves both fields as they were constructed.
  if (outcome.cut != SessionCut::None) {
    s.aborted = outcome.message;
  } else if (machine_abort == AbortCode::SimTimeCap) {
    s.abort_tag = "sim_time_cap";
    s.aborted = "the simulated machine reached its simulated-time cap";
  } else if (machine_abort == AbortCode::InternalFault) {
    s.abort_tag = "internal_fault";
    s.aborted = "the simulated machine reported an internal fault";
  }
  return s;
}

// Cells and motors become two-element arrays, and a missing target or abort becomes null, so the
// keys are the same for every run. "aborted" holds the message here, whereas the status line
// prints the short tag.
nlohmann::json summaryJson(const RunSummary& s) {
  nlohmann::json j;
  j["seed"] = s.seed;
  j["io"] = s.io;
  j["cells_reachable"] = s.cells_reachable;
  j["cells_visited"] = s.cells_visited;
  j["moves"] = s.moves;
  j["collisions"] = s.collisions;
  j["sim_seconds"] = s.sim_seconds;
  j["wall_seconds"] = s.wall_seconds;
  j["exit_status"] = s.exit_status;
  j["final_cell"] = {s.final_cell.x, s.final_cell.y};
  j["target_cell"] =
      s.target_cell ? nlohmann::json{s.target_cell->x, s.target_cell->y} : nlohmann::json(nullptr);
  j["target_reached"] = s.target_reached;
  j["aborted"] = s.aborted ? nlohmann::json(*s.aborted) : nlohmann::json(nullptr);
  j["motors_at_end"] = {s.motor_left, s.motor_right};
  return j;
}

// The text is a single line of key=value fields with its newline included. Seconds have three
// decimals, so 1.5 prints as 1.500, and a missing target prints as "none".
std::string summaryStatusLine(const RunSummary& s) {
  return "maze-sim: exit_status=" + std::to_string(s.exit_status) +
         " sim_seconds=" + seconds3(s.sim_seconds) + " wall_seconds=" + seconds3(s.wall_seconds) +
         " cells_visited=" + std::to_string(s.cells_visited) +
         " cells_reachable=" + std::to_string(s.cells_reachable) +
         " moves=" + std::to_string(s.moves) + " collisions=" + std::to_string(s.collisions) +
         " final_cell=" + cellText(s.final_cell) + " target_cell=" + cellText(s.target_cell) +
         " target_reached=" + (s.target_reached ? "yes" : "no") +
         " seed=" + std::to_string(s.seed) + " io=" + std::to_string(s.io) +
         " aborted=" + s.abort_tag + "\n";
}

bool writeSummaryFile(const RunSummary& s, const std::string& path, std::string* error) {
  std::ofstream out(path, std::ios::trunc);
  out << summaryJson(s).dump(2) << '\n';
  // Closing first pushes out buffered text, so the test below also catches errors that appear only
  // on that last write. A failed open ends up there too, because the stream stays in its failed
  // state.
  out.close();
  if (!out) {
    if (error) *error = "cannot write the summary " + path;
    return false;
  }
  return true;
}

}  // namespace sim
