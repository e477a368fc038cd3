/*
 * Reduces the facts of a run to one result by testing them in a fixed order, where the first match
 * wins: a run with both a collision and a wrong map is a "collision".
 */
#include "sim/report/run_verdict.h"

#include <array>
#include <string_view>
#include <utility>

namespace sim {

std::string runResult(const RunFacts& f) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kLauncherEnds{{
      {"usage", "usage error"},
      {"malformed_maze", "malformed maze"},
      {"output_lost", "output lost"},
      {"internal_fault", "internal fault"},
      {"start_failed", "internal fault"},
      {"watchdog", "watchdog"},
      {"sim_time_cap", "time cap"},
      {"interrupted", "interrupted"},
  }};
  // A tag that is not in the table, such as "none", leaves the decision to the tests below.
  for (const auto& [tag, result] : kLauncherEnds) {
    if (f.abort_tag == tag) return std::string(result);
  }
  if (f.collisions > 0) return "collision";
  if (f.program_status != 0) return "stopped";
  if (!f.map_right) return "wrong map";
  if (!f.target_reached) return "target missed";
  return "success";
}

}  // namespace sim
