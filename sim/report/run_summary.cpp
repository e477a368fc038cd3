/*
 * Writes the figures of a run in two forms, an indented JSON object for the summary file and a
 * single line of key=value pairs. Both are built from the same RunSummary and leave it unchanged.
 * A missing target cell keeps its key in either form, as null in the JSON and as "none" in the
 * line.
 */
#include "sim/report/run_summary.h"

#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

namespace sim {

namespace {

std::string cellText(const std::optional<Cell>& c) {
  return c ? std::to_string(c->x) + "," + std::to_string(c->y) : "none";
}

// Rounds to three decimals, so 12.3456 gives 12.346; snprintf cuts a longer text to fit the
// buffer.
std::string seconds3(double s) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.3f", s);
  return buf;
}

}  // namespace

std::string summaryText(const RunSummary& s) {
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
  // A braced pair of numbers becomes a JSON array, x first.
  j["final_cell"] = {s.final_cell.x, s.final_cell.y};
  // Both branches are made json values because the conditional needs one common type for a cell
  // and for null.
  j["target_cell"] =
      s.target_cell ? nlohmann::json{s.target_cell->x, s.target_cell->y} : nlohmann::json(nullptr);
  j["target_reached"] = s.target_reached;
  j["aborted"] = s.aborted ? nlohmann::json(*s.aborted) : nlohmann::json(nullptr);
  j["motors_at_end"] = {s.motor_left, s.motor_right};
  j["result"] = s.result;
  j["goal"] = s.goal ? nlohmann::json{s.goal->x, s.goal->y} : nlohmann::json(nullptr);
  // Set before the loop so that a run without phases still has the key, with an empty array.
  j["phases"] = nlohmann::json::array();
  for (const PhaseSpan& p : s.phases) {
    // Pairs that each begin with a string make a JSON object here, not an array of arrays.
    j["phases"].push_back({{"name", p.name}, {"from_s", p.from_s}, {"to_s", p.to_s}});
  }
  j["route_moves"] = s.route_moves ? nlohmann::json(*s.route_moves) : nlohmann::json(nullptr);
  j["collisions_at"] = nlohmann::json::array();
  for (const ContactAt& c : s.contacts) {
    j["collisions_at"].push_back(
        {{"t_s", c.t_s}, {"cell", {c.cell.x, c.cell.y}}, {"x_mm", c.x_mm}, {"y_mm", c.y_mm}});
  }
  return j.dump(2) + "\n";
}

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

Expected<void> writeSummaryFile(const RunSummary& s, const std::string& path) {
  std::ofstream out(path, std::ios::trunc);
  out << summaryText(s);
  // The close flushes the buffer, so the test after it also covers a write that fails at the very
  // end.
  out.close();
  if (!out) return Error{"cannot write the summary " + path};
  return {};
}

}  // namespace sim
