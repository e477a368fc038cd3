// A child process with its three standard streams on pipes. The launcher reads the child's
// output and error and feeds its input. The ends kept here close on exec, so no other child
// inherits them, and the input end never blocks, so feeding cannot stall the launcher.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/core/expected.h"

namespace sim {

struct ChildExit {
  bool signalled = false;
  int code = 0;    // exit status when not signalled
  int signal = 0;  // the signal that ended it
};

struct ChildSpec {
  std::string program;
  std::vector<std::string> args;                         // after the program name
  std::vector<std::pair<std::string, std::string>> env;  // added to, or replacing, ours
};

class ChildProcess {
 public:
  static Expected<ChildProcess> start(const ChildSpec& spec);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // A child still running is killed and reaped, so none outlives the launcher.
  ~ChildProcess();

  int stdinFd() const { return in_; }  // -1 once closed
  int stdoutFd() const { return out_; }
  int stderrFd() const { return err_; }
  void closeStdin();
  void closeStdout();
  void closeStderr();

  void sendSignal(int sig) const;
  // The exit once the child has ended; nullopt while it runs.
  std::optional<ChildExit> poll();
  ChildExit wait();
  bool exited() const { return exit_.has_value(); }

 private:
  ChildProcess() = default;
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::optional<ChildExit> exit_;
};

}  // namespace sim
