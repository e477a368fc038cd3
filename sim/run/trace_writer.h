// The trace of a run: a header line naming the columns and their units, then one line per
// sample. Numbers are formatted without the locale and with fixed digits, so the same run
// gives a byte-identical file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sim/core/expected.h"

namespace sim {

struct TraceSample {
  int64_t time_ns = 0;
  // The body's true pose: millimetres from the maze's south-west outer corner, x east,
  // y north; heading in degrees counter-clockwise from east.
  double true_x_mm = 0, true_y_mm = 0, true_heading_deg = 0;
  // The program's odometry pose as its drive controller keeps it (x along the start
  // heading, y to its left, heading counter-clockwise).
  int odo_x_mm = 0, odo_y_mm = 0, odo_heading_deg = 0;
  int motor_left = 0, motor_right = 0;          // commands, percent
  int front_mm = 0, left_mm = 0, right_mm = 0;  // latest readings, -1 for a failed one

  bool operator==(const TraceSample&) const = default;
};

std::string traceHeaderLine();                           // with its newline
std::string traceSampleLine(const TraceSample& sample);  // with its newline
// Reads back a sample line; nullopt for the header or a line of another shape.
std::optional<TraceSample> parseTraceSampleLine(std::string_view line);

// Writes a trace file: the header when opened, then one line per write().
class TraceWriter {
 public:
  // The writer, or what keeps the file from being written.
  static Expected<std::unique_ptr<TraceWriter>> open(const std::string& path);

  explicit TraceWriter(const std::string& path);
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;
  ~TraceWriter();

  // False once the file could not be opened or a line could not be written.
  bool ok() const { return file_ != nullptr && !failed_; }
  void write(const TraceSample& sample);
  void flush();

 private:
  std::FILE* file_;
  bool failed_ = false;
};

}  // namespace sim
