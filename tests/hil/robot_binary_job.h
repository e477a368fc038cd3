// One maze-sim --robot-binary run for the tests, started in the background so a test can act
// on the robot binary while it runs (wait until it drives, send it a signal, stop and continue
// it), then its exit status, output, summary and the emulated GPIO chip's line record.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sim/hil/line_record.h"

namespace hil_test {

// The motor lines: the H-bridges' inputs at their BCM numbers (docs/robot.md).
inline constexpr int kMotorLines[] = {18, 27, 22, 23};

// The bound on the time from a signal to the moment every motor line is low for good. The
// design's figure is a few ioctls; the bound leaves room for a loaded machine and for
// emulation. The measured figures are docs/reliability.md's.
inline constexpr int64_t kMotorOffBoundNs = 200'000'000;

struct JobResult {
  int exit_status = -1;  // maze-sim's, which is the program's (128 + N after signal N)
  std::string out;
  std::string err;
  nlohmann::json summary;
  sim::hil::LineRecord lines;
  std::string picture;  // the SVG, when asked for
};

class RobotBinaryJob {
 public:
  // maze-sim --robot-binary `program` `args` --line-record ... --summary ... (and --svg ...
  // with `picture`), standard input from /dev/null; its files go to a folder of its own,
  // named after the test and `tag`.
  RobotBinaryJob(const std::string& program, const std::vector<std::string>& args,
                 const std::string& tag, bool picture = false);
  ~RobotBinaryJob();  // a job still running is killed
  RobotBinaryJob(const RobotBinaryJob&) = delete;
  RobotBinaryJob& operator=(const RobotBinaryJob&) = delete;

  // The line record as far as it is written; nothing before its header is.
  std::optional<sim::hil::LineRecord> record() const;
  // Waits until the robot is switched on (its record has begun); false when the job ended
  // first or `seconds` passed.
  bool waitUntilSwitchedOn(double seconds);
  // Waits until a motor line is high; false when the job ended first or `seconds` passed.
  bool waitUntilDriving(double seconds);
  // The robot binary's process, once switched on.
  long robotPid() const { return robot_pid_; }
  // Sends `sig` to the robot binary's process; returns the robot's time it was sent at.
  int64_t signalRobot(int sig);
  // Waits until the robot binary's process is stopped (job control); false after `seconds`.
  bool waitUntilStopped(double seconds) const;
  // The robot's time now, on the record's clock.
  int64_t robotNow() const;

  // Waits for the end (killing the job after `timeout_seconds`) and reads what it left.
  JobResult finish(double timeout_seconds);

 private:
  // Waits until `ready` holds of the record; false when the job ended first or after `seconds`.
  template <typename Ready>
  bool waitFor(double seconds, Ready ready);

  std::string dir_;
  pid_t pid_ = -1;
  long robot_pid_ = 0;
  int64_t origin_ns_ = 0;
};

// What a line record says of the motor lines.
class MotorLines {
 public:
  explicit MotorLines(const sim::hil::LineRecord& record) : record_(record) {}

  bool allClaimed() const;
  bool allLowAtEnd() const;
  // Times a motor line went high.
  int rises() const;
  bool anyHighAt(int64_t t_ns) const;
  // From when on every motor line stays low, looking from `t_ns`: `t_ns` itself when none is
  // high then nor rises after.
  int64_t lowForGoodFrom(int64_t t_ns) const;
  // The exit row's time: the process ended by exit(), after the program's exit hooks.
  std::optional<int64_t> exitTime() const;

 private:
  const sim::hil::LineRecord& record_;
};

// Prints a measured motor-off time for the figures of docs/reliability.md ("motor-off:
// ENDING: every motor line low MS ms RELATION") and records it as the test's property.
void reportMotorOff(const std::string& ending, double ms,
                    const char* relation = "after the signal");

// The robot binaries of this build tree.
std::string robotProgram();
std::string robotCheckProgram();
// What the program prints for the 2 x 2 example driven to its target 2,1 (the worked-run
// tests' report).
std::string knownTwoByTwoReport();
// A fixture of tests/data/e2e.
std::string e2eData(const std::string& name);
std::string readFile(const std::string& path);

// Under qemu-user (scripts/cross): why the whole jobs cannot hold there.
const char* underEmulation();

}  // namespace hil_test
