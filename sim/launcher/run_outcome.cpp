/*
 * Turns the record of a finished session and its status block into the exit status and the figures
 * of the summary. Both functions that judge the ending go in the same order: a cut made by the
 * launcher first, then the machine's abort code, then what the session itself recorded. The caller
 * works out the exit status beforehand and passes it to summarize, which copies it in and takes
 * the spans from phasesOf. Status and abort tag come from separate branches, so a new kind of cut
 * has to be handled in both.
 */
#include "sim/launcher/run_outcome.h"

#include <algorithm>

#include "sim/report/program_report.h"

namespace sim {

int exitStatusFor(const SessionOutcome& outcome, AbortCode machine_abort) {
  switch (outcome.cut) {
    case SessionCut::Watchdog:
    case SessionCut::StartFailed:
      return kExitInternal;
    case SessionCut::SimTimeCap:
      return kExitTimeCap;
    // These two do not settle the status: an interrupted run goes on to the checks below and can
    // return the program's own code, though summarize still marks it aborted.
    case SessionCut::None:
    case SessionCut::Interrupted:
      break;
  }
  if (machine_abort == AbortCode::SimTimeCap) return kExitTimeCap;
  if (machine_abort == AbortCode::InternalFault) return kExitInternal;
  // Without a recorded exit there is no status of the program to pass on.
  if (!outcome.exit) return kExitInternal;
  // Ended by signal 15 gives 143; a plain exit with code 3 stays 3.
  return outcome.exit->signalled ? 128 + outcome.exit->signal : outcome.exit->code;
}

std::vector<PhaseSpan> phasesOf(const RunStatus& status) {
  const double end = status.simSeconds();
  // Zero means the phase never began. With no second exploration, a route from 5 s and an end at 8
  // s, the spans are explore-1 from 0 to 5 and route from 5 to 8.
  const uint64_t explore2 = status.explore2_from_ns.load();
  const uint64_t route = status.route_from_ns.load();
  auto at = [](uint64_t ns) { return static_cast<double>(ns) * 1e-9; };
  std::vector<PhaseSpan> phases;
  // A route that began with no second exploration seen (a program whose first one never
  // came back) follows the first directly.
  const double first_to = explore2 != 0 ? at(explore2) : route != 0 ? at(route) : end;
  phases.push_back({"explore-1", 0.0, first_to});
  if (explore2 != 0) phases.push_back({"explore-2", at(explore2), route != 0 ? at(route) : end});
  if (route != 0) phases.push_back({"route", at(route), end});
  return phases;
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
  // Stays false when the session has no target.
  s.target_reached = s.target_cell.has_value() && *s.target_cell == s.final_cell;
  s.motor_left = status.motor_left.load();
  s.motor_right = status.motor_right.load();
  s.phases = phasesOf(status);
  // The count can be higher than the number of contacts kept, so the smaller of the two bounds the
  // index; s.collisions still holds the full count.
  const int contacts = std::min<int>(s.collisions, RunStatus::kContactsKept);
  for (int i = 0; i < contacts; ++i) {
    const RunStatus::Contact& c = status.contacts[i];
    s.contacts.push_back({static_cast<double>(c.t_ns.load()) * 1e-9,
                          {c.cell_x.load(), c.cell_y.load()},
                          static_cast<double>(c.x_mm.load()),
                          static_cast<double>(c.y_mm.load())});
  }
  const ProgramReport report = parseProgramReport(outcome.output);
  // An incomplete list of moves would give too low a figure, so route_moves is then left as it
  // was.
  if (report.has_moves && report.moves_complete)
    s.route_moves = static_cast<int>(report.moves.size());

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
  // The session's message goes with the tag set in the switch above. A closed input is named only
  // when neither the launcher nor the machine gave a reason.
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
