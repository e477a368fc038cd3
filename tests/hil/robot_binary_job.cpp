/*
 * Runs maze-sim as a background process group whose output and result files land in a temporary
 * folder, and follows the run by reading the growing line record again and again. The record's
 * header supplies the robot's process id and clock origin; robotNow and waitUntilStopped use
 * these, so a successful wait or signalRobot has to come first. finish reaps the process and
 * collects the files, which must happen before the destructor removes the folder. Questions about
 * the motor lines are then answered from the record's rows alone.
 */
#include "tests/hil/robot_binary_job.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

extern char** environ;

namespace hil_test {

namespace {

using sim::hil::LineEvent;
using sim::hil::LineRecord;
using sim::hil::LineRow;

// CLOCK_MONOTONIC is shared by all processes of the machine, so a reading taken here can be set
// against the origin that another process wrote into the record.
int64_t monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

bool isMotorLine(int line) {
  return std::find(std::begin(kMotorLines), std::end(kMotorLines), line) != std::end(kMotorLines);
}

// Works only inside a running test, whose name it takes. Parameterized tests have slashes in their
// names, which would read as folders, so they become underscores. mkdtemp replaces the six X in
// place, which makes the returned string the folder's real name.
std::string folderFor(const std::string& tag) {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name() + "." + tag;
  std::replace(name.begin(), name.end(), '/', '_');
  std::string pattern = (std::filesystem::path(testing::TempDir()) / (name + ".XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a folder " << pattern;
  return pattern;
}

// The lines' levels after every row up to `t_ns` (claims and sets), by line.
std::map<int, int> levelsAt(const LineRecord& record, int64_t t_ns) {
  std::map<int, int> levels;
  for (const LineRow& r : record.rows) {
    // Skips the row and goes on, so rows need not be sorted by time. For one line, the later row
    // in the file wins. A release leaves the level as it was: claim at 0, set to 1, release still
    // gives 1.
    if (r.t_ns > t_ns) continue;
    if (r.event == LineEvent::Claim || r.event == LineEvent::Set) levels[r.line] = r.level;
  }
  return levels;
}

}  // namespace

RobotBinaryJob::RobotBinaryJob(const std::string& program, const std::vector<std::string>& args,
                               const std::string& tag, bool picture)
    : dir_(folderFor(tag)) {
  // A raised fault leaves no core file behind.
  const rlimit no_core{0, 0};
  // Child processes inherit the limit, so setting it in the test process covers maze-sim and what
  // it starts.
  setrlimit(RLIMIT_CORE, &no_core);
  std::vector<std::string> argv = {MAZE_SIM_PATH, "--robot-binary", program};
  argv.insert(argv.end(), args.begin(), args.end());
  for (const std::string& a : {std::string("--line-record"), dir_ + "/lines.csv",
                               std::string("--summary"), dir_ + "/summary.json"}) {
    argv.push_back(a);
  }
  if (picture) argv.insert(argv.end(), {"--svg", dir_ + "/run.svg"});
  std::vector<char*> pointers;
  // The pointers reach into the strings of argv, so they are taken only once nothing more is
  // added; growth could move the strings.
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (dir_ + "/out.txt").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (dir_ + "/err.txt").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // A job of its own, as a shell makes it: the kernel discards Ctrl-Z in a process group
  // with no parent outside it, and the whole job can be ended at once.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Group 0 means a new group numbered by the child's own process id. That is why a kill of -pid_
  // reaches the whole job.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  const int rc = posix_spawn(&pid_, MAZE_SIM_PATH, &actions, &attr, pointers.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself and does not report through errno. With pid_ at
  // -1, the waits, finish and the destructor have no process to act on.
  if (rc != 0) {
    ADD_FAILURE() << "cannot start maze-sim: " << std::strerror(rc);
    pid_ = -1;
  }
}

RobotBinaryJob::~RobotBinaryJob() {
  if (pid_ > 0) {
    kill(-pid_, SIGKILL);  // maze-sim and the robot binary with it
    waitpid(pid_, nullptr, 0);
  }
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

// A record that cannot be read yet is normal early in a run, so a failure gives nothing and does
// not fail the test.
std::optional<LineRecord> RobotBinaryJob::record() const {
  sim::Expected<LineRecord> r = sim::hil::readLineRecord(dir_ + "/lines.csv");
  if (!r) return std::nullopt;
  return std::move(*r);
}

// Reads the whole record afresh about every 200 microseconds. The process id and origin are stored
// before the condition is asked, so a wait that times out may still have set them.
template <typename Ready>
bool RobotBinaryJob::waitFor(double seconds, Ready ready) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < give_up) {
    if (pid_ <= 0 || waitpid(pid_, nullptr, WNOHANG) != 0) return false;
    if (const std::optional<LineRecord> r = record()) {
      robot_pid_ = r->pid;
      origin_ns_ = r->clock_origin_ns;
      if (ready(*r)) return true;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

// Needs no condition of its own: that the record reads at all shows its header is written.
bool RobotBinaryJob::waitUntilSwitchedOn(double seconds) {
  return waitFor(seconds, [](const LineRecord&) { return true; });
}

bool RobotBinaryJob::waitUntilDriving(double seconds) {
  return waitFor(seconds, [](const LineRecord& r) {
    const std::map<int, int> now = levelsAt(r, INT64_MAX);
    return std::any_of(std::begin(kMotorLines), std::end(kMotorLines), [&](int line) {
      auto it = now.find(line);
      return it != now.end() && it->second == 1;
    });
  });
}

int64_t RobotBinaryJob::robotNow() const {
  return monotonicNs() - origin_ns_;
}

int64_t RobotBinaryJob::signalRobot(int sig) {
  if (robot_pid_ <= 0) {
    if (const std::optional<LineRecord> r = record()) {
      robot_pid_ = r->pid;
      origin_ns_ = r->clock_origin_ns;
    }
  }
  if (robot_pid_ <= 0) {
    ADD_FAILURE() << "no robot binary to signal";
    return 0;
  }
  // The time is taken before the signal goes out, so a delay measured from it includes delivery
  // and cannot come out too short. The check above also matters for kill, where process id 0 would
  // mean the test's own group.
  const int64_t at = robotNow();
  kill(static_cast<pid_t>(robot_pid_), sig);
  return at;
}

bool RobotBinaryJob::waitUntilStopped(double seconds) const {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  const std::string stat = "/proc/" + std::to_string(robot_pid_) + "/stat";
  while (std::chrono::steady_clock::now() < give_up) {
    const std::string text = readFile(stat);
    // The state follows the command's closing parenthesis.
    const size_t paren = text.rfind(')');
    // In "4321 (name) T 1" the state stands two characters after the parenthesis. The search runs
    // from the end because the name may hold parentheses too. A file that cannot be read gives
    // empty text, and polling goes on.
    if (paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'T') {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

JobResult RobotBinaryJob::finish(double timeout_seconds) {
  JobResult result;
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
  int status = 0;
  while (pid_ > 0) {
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      break;
    }
    if (std::chrono::steady_clock::now() > give_up) {
      ADD_FAILURE() << "the job did not end within " << timeout_seconds << " s";
      // Ends the robot binary along with maze-sim. The status is then that of a killed process,
      // which gives -1 below.
      kill(-pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = readFile(dir_ + "/out.txt");
  result.err = readFile(dir_ + "/err.txt");
  // With exceptions off, a missing or broken summary gives a discarded value, so a test can check
  // is_object and still print the job's errors.
  result.summary =
      nlohmann::json::parse(readFile(dir_ + "/summary.json"), nullptr, /*allow_exceptions=*/false);
  result.picture = readFile(dir_ + "/run.svg");
  if (std::optional<LineRecord> r = record()) {
    result.lines = std::move(*r);
  } else {
    ADD_FAILURE() << "no line record\n" << result.err;
  }
  return result;
}

bool MotorLines::allClaimed() const {
  for (int line : kMotorLines) {
    const bool claimed = std::any_of(
        record_.rows.begin(), record_.rows.end(),
        [&](const LineRow& r) { return r.event == LineEvent::Claim && r.line == line; });
    if (!claimed) return false;
  }
  return true;
}

// A line without a claim or set row has no level and cannot fail this check, so pair it with
// allClaimed.
bool MotorLines::allLowAtEnd() const {
  for (const auto& [line, level] : levelsAt(record_, INT64_MAX)) {
    if (isMotorLine(line) && level != 0) return false;
  }
  return true;
}

int MotorLines::rises() const {
  return static_cast<int>(
      std::count_if(record_.rows.begin(), record_.rows.end(), [](const LineRow& r) {
        return r.event == LineEvent::Set && r.level == 1 && isMotorLine(r.line);
      }));
}

bool MotorLines::anyHighAt(int64_t t_ns) const {
  for (const auto& [line, level] : levelsAt(record_, t_ns)) {
    if (isMotorLine(line) && level != 0) return true;
  }
  return false;
}

int64_t MotorLines::lowForGoodFrom(int64_t t_ns) const {
  int64_t from = t_ns;
  for (const LineRow& r : record_.rows) {
    if (r.t_ns < t_ns || !isMotorLine(r.line)) continue;
    if (r.event == LineEvent::Set || r.event == LineEvent::Claim) from = std::max(from, r.t_ns);
  }
  return anyHighAt(INT64_MAX) ? INT64_MAX : from;
}

std::optional<int64_t> MotorLines::exitTime() const {
  for (const LineRow& r : record_.rows) {
    if (r.event == LineEvent::Exit) return r.t_ns;
  }
  return std::nullopt;
}

void reportMotorOff(const std::string& ending, double ms, const char* relation) {
  std::printf("motor-off: %s: every motor line low %.3f ms %s\n", ending.c_str(), ms, relation);
  testing::Test::RecordProperty("motor_off_ms", std::to_string(ms));
}

std::string robotProgram() {
  return ROBOT_PROGRAM_PATH;
}

std::string robotCheckProgram() {
  return ROBOT_CHECK_PATH;
}

std::string knownTwoByTwoReport() {
  return readFile(std::string(HIL_DATA_DIR) + "/open-2x2-target-2-1.out");
}

std::string e2eData(const std::string& name) {
  return std::string(E2E_DATA_DIR) + "/" + name;
}

// A file that cannot be opened reads as empty text, which the polling and finish rely on. Binary
// mode keeps the bytes exact for comparing reports.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Null when the variable is unset, so the result serves both as the condition and as the reason to
// print.
const char* underEmulation() {
  return std::getenv("MAZE_UNDER_EMULATION");
}

}  // namespace hil_test
