/*
 * Runs a program as a child with its three standard streams on pipes and keeps track of how it
 * ended. start makes the pipes, spawns the program and hands the parent's ends to a ChildProcess,
 * which then owns both the descriptors and the duty to reap. poll and wait store the exit once it
 * is known, and later calls answer from that record. Destroying a child that has not been reaped
 * kills it.
 */
#include "sim/launcher/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace sim {

namespace {

// Resetting to -1 makes a second close harmless; the old number may by then belong to another
// file.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// An exit with 3 gives code 3; a death by SIGKILL sets signalled and signal 9 and leaves code at
// its default.
ChildExit fromWaitStatus(int status) {
  ChildExit e;
  if (WIFSIGNALED(status)) {
    e.signalled = true;
    e.signal = WTERMSIG(status);
  } else {
    e.code = WEXITSTATUS(status);
  }
  return e;
}

std::vector<std::string> childEnvironment(const ChildSpec& spec) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    for (const auto& [name, value] : spec.env) {
      // Comparing with the "=" included matches whole names: overriding HOME drops "HOME=/root"
      // but keeps "HOMEPAGE=x".
      if (entry.compare(0, name.size() + 1, name + "=") == 0) replaced = true;
    }
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [name, value] : spec.env) env.push_back(name + "=" + value);
  return env;
}

// The pointers lead into the given strings, which must stay alive and unchanged until the spawn is
// done. The closing null ends the list, as the exec family expects.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

Expected<ChildProcess> ChildProcess::start(const ChildSpec& spec) {
  auto noPipe = [] { return Error{std::string("cannot make a pipe: ") + std::strerror(errno)}; };
  int in[2], out[2], err[2];
  // Close-on-exec keeps the pipe ends out of the program, while the dup2 copies below stay open.
  // If the child inherited in[1], it would never see the end of its own input.
  if (pipe2(in, O_CLOEXEC) != 0) return noPipe();
  if (pipe2(out, O_CLOEXEC) != 0) {
    // The message is built before the closes, which could change errno.
    const Error e = noPipe();
    ::close(in[0]), ::close(in[1]);
    return e;
  }
  if (pipe2(err, O_CLOEXEC) != 0) {
    const Error e = noPipe();
    ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
    return e;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);

  // The launcher ignores SIGPIPE and catches the stop signals; the program gets the
  // defaults and an empty mask, as if started from a shell.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, empty;
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&defaults, s);
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &empty);
  // Without these flags posix_spawn ignores the two signal sets.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> argv_strings{spec.program};
  argv_strings.insert(argv_strings.end(), spec.args.begin(), spec.args.end());
  std::vector<std::string> env_strings = childEnvironment(spec);
  std::vector<char*> argv = pointers(argv_strings);
  std::vector<char*> envp = pointers(env_strings);

  pid_t pid = -1;
  // The error comes back as the result, not in errno. The program's path is used as given, without
  // a search of PATH.
  const int rc = posix_spawn(&pid, spec.program.c_str(), &actions, &attr, argv.data(), envp.data());
  // The parent gives up the child's ends whether or not the spawn worked. If it kept the write
  // ends, reading the output would never reach end of file.
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(in[1]), ::close(out[0]), ::close(err[0]);
    return Error{"cannot start " + spec.program + ": " + std::strerror(rc)};
  }
  // Feeding input must never block the launcher's loop.
  fcntl(in[1], F_SETFL, fcntl(in[1], F_GETFL) | O_NONBLOCK);
  ChildProcess child;
  child.pid_ = pid;
  child.in_ = in[1];
  child.out_ = out[0];
  child.err_ = err[0];
  return child;
}

// The source is left without a pid or descriptors, so its destructor neither kills the child nor
// closes the pipes that now belong here.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), in_(other.in_), out_(other.out_), err_(other.err_), exit_(other.exit_) {
  other.pid_ = -1;
  other.in_ = other.out_ = other.err_ = -1;
}

ChildProcess::~ChildProcess() {
  closeStdin();
  closeStdout();
  closeStderr();
  // SIGKILL cannot be caught, and the wait reaps the child so that no zombie remains. The pid test
  // matters, since kill with -1 would signal every process it may reach.
  if (pid_ > 0 && !exit_) {
    ::kill(pid_, SIGKILL);
    wait();
  }
}

void ChildProcess::closeStdin() {
  closeFd(in_);
}
void ChildProcess::closeStdout() {
  closeFd(out_);
}
void ChildProcess::closeStderr() {
  closeFd(err_);
}

void ChildProcess::sendSignal(int sig) const {
  // Once the child is reaped its pid may be reused, so no signal is sent after that.
  if (pid_ > 0 && !exit_) ::kill(pid_, sig);
}

// Empty while the child still runs. The exit is kept because waitpid can report it only once.
std::optional<ChildExit> ChildProcess::poll() {
  if (exit_ || pid_ <= 0) return exit_;
  int status = 0;
  const pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == pid_) exit_ = fromWaitStatus(status);
  return exit_;
}

ChildExit ChildProcess::wait() {
  // A wait interrupted by a signal is tried again. Without a child the loop is skipped and a
  // default ChildExit is returned.
  while (!exit_ && pid_ > 0) {
    int status = 0;
    const pid_t r = waitpid(pid_, &status, 0);
    if (r == pid_) {
      exit_ = fromWaitStatus(status);
    } else if (r < 0 && errno != EINTR) {
      exit_ = ChildExit{};  // already reaped elsewhere; nothing more to learn
    }
  }
  return exit_.value_or(ChildExit{});
}

}  // namespace sim
