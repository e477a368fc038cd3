// Reads a trace file back, plain or gzip-compressed, one row at a time, so a long run's trace
// need not fit in memory.
#pragma once

#include <functional>
#include <string>

#include "sim/core/expected.h"
#include "sim/run/trace_format.h"

namespace sim {

// Calls `row` for every row in file order. An error names the file and, for a row that does
// not read, its line; the rows before it have been given.
Expected<void> readTrace(const std::string& path, const std::function<void(const TraceRow&)>& row);

}  // namespace sim
