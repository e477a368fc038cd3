// The emulated GPIO chip's record of its lines: every claim, every change of level, every
// release, and the process's exit after the program's exit hooks, each with its time on the
// emulated robot's clock. Written as it happens, one row a write, so a process that dies of a
// signal leaves every row up to its end; the writer is async-signal-safe, since the program
// sets its lines low from signal handlers.
//
//   # maze-hil line record pid=PID clock_origin_ns=NS
//   time_ns,event,line,level
//   0,claim,18,0
//   ...
//
// time_ns: nanoseconds since the emulated robot was switched on (CLOCK_MONOTONIC less
// clock_origin_ns); line: the chip's line offset (BCM number), -1 on the exit row; level 0 or
// 1 (the line's level from this row on), -1 on the exit row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/core/expected.h"

namespace sim::hil {

enum class LineEvent { Claim, Set, Release, Exit };

struct LineRow {
  int64_t t_ns = 0;
  LineEvent event = LineEvent::Set;
  int line = -1;
  int level = -1;
  bool operator==(const LineRow&) const = default;
};

class LineRecordWriter {
 public:
  // Creates (or empties) `path` and writes the header; false, errno set, when it cannot.
  bool open(const char* path, long pid, int64_t clock_origin_ns);
  bool isOpen() const { return fd_ >= 0; }
  // One row in one write(2): async-signal-safe, and rows of several threads never mix.
  void write(const LineRow& row) const;

 private:
  int fd_ = -1;
};

struct LineRecord {
  long pid = 0;
  int64_t clock_origin_ns = 0;
  std::vector<LineRow> rows;  // in the order written
};

// The record a text holds; an error names the line that does not read.
Expected<LineRecord> parseLineRecord(std::string_view text);
Expected<LineRecord> readLineRecord(const std::string& path);

}  // namespace sim::hil
