/*
 * Turns a trace file into row callbacks: the first line fixes the columns, and each later line is
 * parsed against them and handed on before the next one is read. The first row that does not parse
 * ends the read.
 */
#include "sim/run/trace_reader.h"

#include <zlib.h>

#include <memory>

namespace sim {

namespace {

struct GzCloser {
  void operator()(gzFile_s* f) const { gzclose(f); }
};

// One line without its end; false at the end of the file.
bool nextLine(gzFile gz, std::string& line) {
  line.clear();
  char buf[4096];
  // gzgets returns at most 4095 characters here, so a longer line is gathered over several passes
  // until its newline turns up.
  while (gzgets(gz, buf, sizeof buf) != nullptr) {
    line += buf;
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      return true;
    }
  }
  // A last line without a newline still counts as a line.
  return !line.empty();
}

}  // namespace

Expected<void> readTrace(const std::string& path, const std::function<void(const TraceRow&)>& row) {
  const std::unique_ptr<gzFile_s, GzCloser> gz(gzopen(path.c_str(), "rb"));
  if (!gz) return Error{"cannot read the trace " + path};
  std::string line;
  if (!nextLine(gz.get(), line)) return Error{"the trace " + path + " is empty"};
  const Expected<TraceColumns> columns = TraceColumns::fromHeader(line);
  if (!columns) return Error{path + ": " + columns.message()};
  for (long number = 2; nextLine(gz.get(), line); ++number) {
    const Expected<TraceRow> parsed = columns->parse(line);
    if (!parsed) return Error{path + ":" + std::to_string(number) + ": " + parsed.message()};
    row(*parsed);
  }
  int code = Z_OK;
  gzerror(gz.get(), &code);
  if (code != Z_OK && code != Z_BUF_ERROR) return Error{"the trace " + path + " is cut short"};
  return {};
}

}  // namespace sim
