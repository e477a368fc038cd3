// One whole maze-sim run for the end-to-end tests: the command line in, standard output,
// standard error, the exit status and the parsed summary out.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "contest_mazes.h"
#include "sim/run/trace_format.h"

namespace e2e {

struct SimRun {
  int exit_status = -1;
  std::string out;
  std::string err;
  nlohmann::json summary;
  std::string trace;  // empty unless asked for
};

// Runs maze-sim with `args` (the summary file is added), standard input from `input` (a
// file, by default none). Files go to a folder of the test's own, named after `tag`.
SimRun runMazeSim(const std::vector<std::string>& args, const std::string& tag,
                  bool with_trace = false, const std::string& input = "/dev/null");

// A file of the running test's own folder, and one written there with `content`.
std::string testFile(const std::string& name);
std::string writeTestFile(const std::string& name, const std::string& content);

// The rows of a trace's text; a row that does not read fails the test.
std::vector<sim::TraceRow> traceRows(const std::string& trace);

// Standard error's last line, the launcher's figures, without its newline.
std::string lastLine(const std::string& text);

std::string dataFile(const std::string& name);  // a fixture of tests/data/e2e
// A maze of the contest collection, which tests skip without (contest_mazes.h).
std::string sharedMaze(const std::string& name);

}  // namespace e2e
