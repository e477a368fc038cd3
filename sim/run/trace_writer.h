// Writes a trace file: the header line when opened, then one line per row. A path ending in
// ".gz" is written gzip-compressed.
#pragma once

#include <memory>
#include <string>

#include "sim/core/expected.h"
#include "sim/run/trace_format.h"

namespace sim {

class TraceWriter {
 public:
  // The writer, or what keeps the file from being written.
  static Expected<std::unique_ptr<TraceWriter>> open(const std::string& path);

  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;
  ~TraceWriter();

  // False once a line could not be written.
  bool ok() const { return !failed_; }
  void write(const TraceRow& row);
  // Everything written so far reaches the file (compressed: a complete stream so far).
  void flush();

 private:
  struct File;
  explicit TraceWriter(std::unique_ptr<File> file);
  void put(const std::string& text);

  std::unique_ptr<File> file_;
  bool failed_ = false;
};

}  // namespace sim
