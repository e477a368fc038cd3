// How a finished session becomes the run's exit status and figures.
#pragma once

#include "sim/core/exit_status.h"
#include "sim/launcher/program_session.h"
#include "sim/report/run_summary.h"
#include "sim/run/run_status.h"

namespace sim {

// The program's own status, 128 + N after signal N, or the launcher's where it cut the run
// (or the machine reported that it did).
int exitStatusFor(const SessionOutcome& outcome, AbortCode machine_abort);

// The phases the status block says began, each to the next one's start or the run's end.
std::vector<PhaseSpan> phasesOf(const RunStatus& status);

// Fills the figures the session and the status block know.
RunSummary summarize(const SessionOutcome& outcome, const RunStatus& status, int exit_status);

}  // namespace sim
