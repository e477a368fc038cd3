/*
 * Runs the simulator through the shell and gathers what it leaves in files into one SimRun. Each
 * run gets a fresh folder, which is read back into memory and then deleted, while the files a test
 * writes for itself stay in a folder fixed by the test's name. Both folder names come from the
 * running GoogleTest test, so these helpers must be called from inside a test. The remaining
 * functions take apart the collected text and build fixture paths.
 */
#include "tests/e2e/maze_sim_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include <gtest/gtest.h>

namespace e2e {

namespace {

// A file that is not there gives an empty string, not an error.
std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Arguments come from the tests themselves; quoting keeps paths with spaces whole.
std::string quoted(const std::string& s) {
  std::string q = "'";
  // Nothing but the quote itself is special inside single quotes, so it closes the string, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::filesystem::path testFolder() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name) {
    // Names of parameterised tests hold a slash, which would otherwise make a nested folder.
    if (c == '/') c = '_';
  }
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / name;
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace

std::string testFile(const std::string& name) {
  return (testFolder() / name).string();
}

std::string writeTestFile(const std::string& name, const std::string& content) {
  const std::string path = testFile(name);
  // The temporary stream is closed at the end of this statement, so a program started next reads
  // the whole content.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  return path;
}

std::string lastLine(const std::string& text) {
  std::string_view t(text);
  // Just one newline is dropped: "a\nb\n" gives "b", but "a\n\n" gives an empty line.
  if (!t.empty() && t.back() == '\n') t.remove_suffix(1);
  const size_t from = t.rfind('\n');
  return std::string(from == std::string_view::npos ? t : t.substr(from + 1));
}

SimRun runMazeSim(const std::vector<std::string>& args, const std::string& tag, bool with_trace,
                  const std::string& input) {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name() + "." + tag;
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  // A folder of this run's own: other runs of the same test (another build tree, another
  // checkout) may be going on at the same time.
  std::string pattern = (std::filesystem::path(testing::TempDir()) / (name + ".XXXXXX")).string();
  // mkdtemp writes the chosen name over the X's in place, so the path may be taken from pattern
  // only after this call.
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a folder " << pattern;
  const std::filesystem::path dir = pattern;
  const auto out = dir / "out.txt";
  const auto err = dir / "err.txt";
  const auto summary = dir / "summary.json";
  const auto trace = dir / "trace.txt";

  std::string command = quoted(MAZE_SIM_PATH);
  for (const auto& a : args) command += " " + quoted(a);
  command += " --summary " + quoted(summary.string());
  if (with_trace) command += " --trace " + quoted(trace.string());
  command += " <" + quoted(input) + " >" + quoted(out.string()) + " 2>" + quoted(err.string());

  SimRun run;
  const int status = std::system(command.c_str());
  // An end other than a normal exit becomes -1, which no real status (0 to 255) can equal.
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = slurp(out);
  run.err = slurp(err);
  if (with_trace) run.trace = slurp(trace);
  const std::string json = slurp(summary);
  // Empty or broken JSON gives a discarded value instead of an exception, so a test can check
  // is_object() first.
  run.summary = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  // The error code keeps a failed clean-up from throwing; the results are already in memory.
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return run;
}

std::vector<sim::TraceRow> traceRows(const std::string& trace) {
  std::vector<sim::TraceRow> rows;
  std::istringstream in(trace);
  std::string line;
  // An empty trace gives no rows and no failure.
  if (!std::getline(in, line)) return rows;
  const auto columns = sim::TraceColumns::fromHeader(line);
  if (!columns) {
    ADD_FAILURE() << columns.message();
    return rows;
  }
  while (std::getline(in, line)) {
    auto row = columns->parse(line);
    if (!row) {
      ADD_FAILURE() << "trace line " << rows.size() + 2 << ": " << row.message();
      return rows;
    }
    rows.push_back(std::move(*row));
  }
  return rows;
}

std::string dataFile(const std::string& name) {
  return std::string(E2E_DATA_DIR) + "/" + name;
}

std::string sharedMaze(const std::string& name) {
  return contest_mazes::file(name);
}

}  // namespace e2e
