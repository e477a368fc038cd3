// The trace's format: CSV with a header line, one row per 10 ms sample and one per event, in
// time order. Every row carries the whole state at its time (poses, commands, readings,
// counts, cells, the phase); an event row also names its event and fills the event columns.
// docs/trace.md describes every column and event, with units and frames. Numbers are
// formatted without the locale and with fixed digits, so the same run gives the same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/core/expected.h"
#include "sim/world/maze.h"

namespace sim {

enum class TraceEvent {
  Sample,  // no event: the state every 10 ms
  Start,
  Phase,
  MoveStart,
  MoveEnd,
  TurnStart,
  TurnEnd,
  DriveStart,
  DriveEnd,
  Settle,
  Wall,
  Collision,
  Fault,
  FaultEnd,
  Signal,
  End,
};

enum class RunPhase { Explore1, Explore2, Route };

// The word in the trace; Sample's is empty.
std::string_view eventName(TraceEvent event);
std::optional<TraceEvent> eventFromName(std::string_view name);
std::string_view phaseName(RunPhase phase);
std::optional<RunPhase> phaseFromName(std::string_view name);

struct TraceRow {
  int64_t time_ns = 0;
  TraceEvent event = TraceEvent::Sample;
  RunPhase phase = RunPhase::Explore1;
  // The body: millimetres from the maze's south-west outer corner, x east, y north; heading
  // in degrees counter-clockwise from east.
  double true_x_mm = 0, true_y_mm = 0, true_heading_deg = 0;
  // The program's odometry: x along the start heading, y to its left, heading
  // counter-clockwise from the start heading; zero until its drive controller starts.
  int odo_x_mm = 0, odo_y_mm = 0, odo_heading_deg = 0;
  int motor_left = 0, motor_right = 0;          // net commands, percent, forward positive
  int front_mm = 0, left_mm = 0, right_mm = 0;  // the beams' true distances, no noise
  // What each sensor gave at its last ranging, -1 a failed one; none before the first.
  std::optional<int> front_read_mm, left_read_mm, right_read_mm;
  int64_t encoder_left = 0, encoder_right = 0;  // pulses since the start, forward positive
  Cell cell;                                    // the true cell holding the body's centre
  Cell program_cell;                            // the program's cell, as a true cell
  Side program_heading = Side::North;           // the program's heading, as a true side
  // Event columns; each event fills those docs/trace.md names.
  std::optional<int> code;
  std::optional<Cell> at;
  std::optional<Side> side;
  std::optional<double> value;  // written to 0.1
  std::string detail;

  bool operator==(const TraceRow&) const = default;
};

std::string traceHeaderLine();                  // with its newline
std::string traceRowLine(const TraceRow& row);  // with its newline
std::vector<std::string> traceColumnNames();

// Where each column of a header line stands; an error names a column the trace needs that
// the header lacks.
class TraceColumns {
 public:
  static Expected<TraceColumns> fromHeader(std::string_view header_line);
  // A row of a trace with these columns; an error says which field does not read.
  Expected<TraceRow> parse(std::string_view line) const;

 private:
  std::vector<int> field_of_column_;  // by traceColumnNames() index: the header's field
  size_t fields_ = 0;
};

}  // namespace sim
