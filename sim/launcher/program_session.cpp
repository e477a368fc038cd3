/*
 * Runs the child program from one poll loop that lasts until the child has exited and its output
 * pipes are drained or have had two seconds to drain. Each turn passes on a stop signal, checks
 * the clocks, polls the child and then moves bytes: the child's output to our descriptors and a
 * kept copy, typed bytes through TypedInput into pending_input_ and on to the child. The prompt
 * line ties both directions together: it fixes the program's frame, gives TypedInput the map size
 * and, in goal mode, sets off the typing of the target. A cut only records a reason, and the loop
 * still goes on until the child's exit is seen.
 */
#include "sim/launcher/program_session.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>

#include "sim/report/program_report.h"

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

// 64 << 20 is 67,108,864 bytes. Output past that is still passed through, only no longer kept.
constexpr size_t kKeptOutputLimit = size_t{64} << 20;
constexpr size_t kPartialLineLimit = 4096;

// The last stop signal the launcher received; written by the handler, taken by the loop.
std::atomic<int> pending_stop_signal{0};

// Does nothing but store to an atomic, since it runs in signal context. A signal that comes before
// the loop has taken the last one replaces it.
extern "C" void noteStopSignal(int sig) {
  pending_stop_signal.store(sig);
}

// While a session runs, stop signals are passed on to the program instead of ending the
// launcher (which must still write its summary), and a closed output is an error to see,
// not a signal to die of.
class SignalGuard {
 public:
  SignalGuard() {
    struct sigaction sa {};
    // sa_flags stays 0, without SA_RESTART, so an interrupted read or write may fail with EINTR;
    // the callers here retry or go round the loop.
    sa.sa_handler = noteStopSignal;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < std::size(kStops); ++i) sigaction(kStops[i], &sa, &saved_[i]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // With SIGPIPE ignored, a write to a closed pipe fails with EPIPE, which writeAll reports as
    // false and feedInput takes as the end of the child's input.
    sigaction(SIGPIPE, &ignore, &saved_pipe_);
    pending_stop_signal.store(0);
  }
  // A copy would put the saved signal actions back a second time, perhaps in the middle of a
  // session.
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;
  ~SignalGuard() {
    for (size_t i = 0; i < std::size(kStops); ++i) sigaction(kStops[i], &saved_[i], nullptr);
    sigaction(SIGPIPE, &saved_pipe_, nullptr);
  }

 private:
  // saved_ is indexed in step with this list, so each signal gets its own old action back.
  static constexpr int kStops[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction saved_[std::size(kStops)]{};
  struct sigaction saved_pipe_ {};
};

// Writes everything, waiting while the descriptor is full; false once it cannot take more.
bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    // A write may take only part: of 10 bytes with 4 taken, data moves on by 4 and 6 remain.
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      // The poll's result is not needed, because the next write tells whether there is room. The
      // session loop stands still meanwhile, which run() allows for in the watchdog's clock.
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

// For x 3 and y 5 this gives "3 5" and a newline.
std::string typedLine(TypedTarget t) {
  return std::to_string(t.x) + " " + std::to_string(t.y) + "\n";
}

std::vector<Cell> visitedCells(const RunStatus& status) {
  std::vector<Cell> cells;
  for (int x = 0; x < RunStatus::kBitmapSide; ++x) {
    for (int y = 0; y < RunStatus::kBitmapSide; ++y) {
      if (status.isVisited({x, y})) cells.push_back({x, y});
    }
  }
  return cells;
}

double secondsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Holds references to the options, status and io, which must outlive it. run() moves the outcome
// out, so a Session serves one run.
class Session {
 public:
  Session(const SessionOptions& options, RunStatus& status, const SessionIo& io)
      : options_(options), status_(status), io_(io) {}

  SessionOutcome run();

 private:
  void onPrompt();
  void checkProgress(Clock::time_point now);
  void handleOutput(const char* data, size_t n);
  void say(const std::string& line);
  void cutRun(SessionCut cut, const std::string& message);
  void feedInput();
  // Bytes typed for the program, as far as it may get them.
  void type(const char* data, size_t n);
  // Nothing more reaches the program's input once what is pending is fed.
  void endTyping();
  void closeInputEarly(const std::string& message);
  // Too much input and no target in it: the rest is not worth the program's reading.
  void closeIfNoTargetCame();
  void writeOutput(const char* data, size_t n);

  const SessionOptions& options_;
  RunStatus& status_;
  const SessionIo& io_;
  std::optional<ChildProcess> child_;
  SessionOutcome outcome_;

  std::string pending_input_;
  // Set by endTyping; feedInput closes the child's input once pending_input_ is empty.
  bool close_input_when_fed_ = false;
  // True only while our own input is read for the program, which happens in pass-through mode.
  bool our_input_open_ = false;
  TypedInput typed_;
  std::optional<Clock::time_point> prompt_at_;
  std::string partial_line_;
  bool out_broken_ = false;
  bool err_broken_ = false;

  uint64_t last_sim_ns_ = 0;
  Clock::time_point last_progress_;
  std::optional<uint64_t> sim_at_prompt_;
  // Simulated time has moved on from its value at the prompt, taken as the sign that the program
  // got its input. It does not serve with real_time, where the clock moves regardless.
  bool input_taken_ = false;
  std::optional<Clock::time_point> cap_passed_at_;
};

void Session::say(const std::string& line) {
  if (!err_broken_) err_broken_ = !writeAll(io_.err_fd, line.data(), line.size());
}

void Session::writeOutput(const char* data, size_t n) {
  // After the first failure the output is dropped without another message, but handleOutput goes
  // on keeping its copy and looking for the prompt.
  if (out_broken_ || writeAll(io_.out_fd, data, n)) return;
  out_broken_ = true;
  say(std::string("maze-sim: cannot write standard output (") + std::strerror(errno) +
      "); the program's output is lost from here\n");
}

void Session::type(const char* data, size_t n) {
  // take says how many of the bytes may go through. If 100 are offered and 60 allowed, 60 are
  // queued and typing ends, so nothing later can follow the gap.
  const size_t allowed = typed_.take(data, n);
  pending_input_.append(data, allowed);
  if (allowed < n) endTyping();
  closeIfNoTargetCame();
}

void Session::closeIfNoTargetCame() {
  if (!typed_.cutWithoutTarget()) return;
  closeInputEarly(std::to_string(typed_.taken()) +
                  " bytes typed and none of them a target the program accepts; its input is "
                  "closed");
}

// Closes nothing itself: bytes already queued must still reach the program, so the close is left
// to feedInput.
void Session::endTyping() {
  our_input_open_ = false;
  close_input_when_fed_ = true;
  typed_.ended();
}

void Session::closeInputEarly(const std::string& message) {
  // The first reason stands, and later calls do nothing.
  if (outcome_.input_closed) return;
  outcome_.input_closed = message;
  say("maze-sim: " + message + "\n");
  endTyping();
}

void Session::cutRun(SessionCut cut, const std::string& message) {
  // The first cut is the one reported. A stop signal after a watchdog cut is still sent to the
  // child but does not change the reason.
  if (outcome_.cut != SessionCut::None) return;
  outcome_.cut = cut;
  outcome_.message = message;
  say("maze-sim: " + message + "\n");
}

void Session::onPrompt() {
  outcome_.prompt_seen = true;
  status_.prompt_seen.store(1);
  prompt_at_ = Clock::now();
  sim_at_prompt_ = status_.sim_time_ns.load();
  // The frame comes from the cells visited at this moment; it is not rebuilt if the program
  // explores further.
  outcome_.frame =
      ProgramFrame::fromVisited(options_.start, options_.heading, visitedCells(status_));
  // The program checks a target against its own map, as its visited printout shows it.
  const ProgramReport report = parseProgramReport(outcome_.output);
  // The size printed in the program's own report is preferred, and the frame's size is used only
  // when no complete printout was kept.
  if (report.has_visited && report.visited.complete) {
    typed_.promptShown(report.visited.width, report.visited.height);
  } else if (outcome_.frame) {
    typed_.promptShown(outcome_.frame->mapWidth(), outcome_.frame->mapHeight());
  } else {
    typed_.promptShown(0, 0);
  }
  closeIfNoTargetCame();
  if (options_.input != InputMode::Goal) return;
  outcome_.target_cell = options_.goal;
  // Without a frame, or with a goal outside the map, nothing is typed, and endTyping below lets
  // the program meet the end of its input.
  const auto typed = outcome_.frame ? goalToTarget(*outcome_.frame, options_.goal) : std::nullopt;
  if (typed) {
    const std::string line = typedLine(*typed);
    type(line.data(), line.size());
  } else {
    say("maze-sim: goal cell " + std::to_string(options_.goal.x) + "," +
        std::to_string(options_.goal.y) +
        " lies outside the map the program explored; its input is closed\n");
  }
  endTyping();
}

void Session::handleOutput(const char* data, size_t n) {
  writeOutput(data, n);
  // The report comes early; a program that prints without end must not exhaust memory.
  if (outcome_.output.size() < kKeptOutputLimit) {
    // This must come before the prompt search, because onPrompt parses outcome_.output. With room
    // for 10 bytes and 100 arriving, 10 are kept.
    outcome_.output.append(data, std::min(n, kKeptOutputLimit - outcome_.output.size()));
  }
  if (outcome_.prompt_seen) return;
  partial_line_.append(data, n);
  size_t from = 0;
  for (size_t nl = partial_line_.find('\n'); nl != std::string::npos;
       nl = partial_line_.find('\n', from)) {
    // A view into partial_line_, so nothing may be erased from it until the loop is done.
    const std::string_view line(partial_line_.data() + from, nl - from);
    from = nl + 1;
    if (endsWithLabel(line, kPromptLine)) {
      onPrompt();
      break;
    }
  }
  // Finished lines go and the unfinished tail waits for the next read: "ab", a newline and "cd"
  // leave "cd". After the prompt everything goes, as no more lines are searched.
  partial_line_.erase(0, outcome_.prompt_seen ? partial_line_.size() : from);
  // Only a line's end can hold the prompt.
  if (partial_line_.size() > kPartialLineLimit) {
    partial_line_.erase(0, partial_line_.size() - kPartialLineLimit);
  }
}

void Session::checkProgress(Clock::time_point now) {
  const uint64_t sim = status_.sim_time_ns.load();
  if (sim != last_sim_ns_) {
    last_sim_ns_ = sim;
    last_progress_ = now;
    if (sim_at_prompt_ && sim != *sim_at_prompt_) input_taken_ = true;
  }
  // After a cut there is nothing left to decide, so the kills below happen at most once.
  if (child_->exited() || outcome_.cut != SessionCut::None) return;
  // Time stands still while the program waits for what a person types.
  const bool taken = options_.real_time ? typed_.accepted().has_value() : input_taken_;
  // Once the child's input is closed it has nothing to wait for, and the watchdog counts again.
  const bool waiting_for_input = outcome_.prompt_seen && child_->stdinFd() >= 0 && !taken;
  if (waiting_for_input) {
    last_progress_ = now;  // the wait ends with a full watchdog period
    if (!typed_.accepted() && prompt_at_ &&
        secondsBetween(*prompt_at_, now) > options_.prompt_seconds) {
      std::ostringstream m;
      m << "no target accepted in " << options_.prompt_seconds
        << " s of wall time at the prompt; the program's input is closed";
      // Unfed bytes are dropped because the input is closed right here, not after feeding. This is
      // no cut: the program may still end by itself.
      pending_input_.clear();
      closeInputEarly(m.str());
      child_->closeStdin();
      return;
    }
  }
  // With the default 10 s, progress last seen at 100 s leads to a kill on the first turn after 110
  // s.
  if (secondsBetween(last_progress_, now) > options_.watchdog_seconds) {
    child_->sendSignal(SIGKILL);
    std::ostringstream m;
    m << "watchdog: simulated time stood still at " << status_.simSeconds() << " s for "
      << options_.watchdog_seconds << " s of wall time; the program was stopped";
    cutRun(SessionCut::Watchdog, m.str());
    return;
  }
  if (status_.simSeconds() > options_.max_sim_seconds) {
    // Stamped once, so the grace period runs from the first turn that saw the cap passed.
    if (!cap_passed_at_) cap_passed_at_ = now;
    if (secondsBetween(*cap_passed_at_, now) > options_.cap_grace_seconds) {
      child_->sendSignal(SIGKILL);
      std::ostringstream m;
      m << "simulated-time cap of " << options_.max_sim_seconds
        << " s passed and the program did not end; it was stopped";
      cutRun(SessionCut::SimTimeCap, m.str());
    }
  }
}

void Session::feedInput() {
  const int fd = child_->stdinFd();
  if (fd < 0) return;
  while (!pending_input_.empty()) {
    const ssize_t n = ::write(fd, pending_input_.data(), pending_input_.size());
    if (n > 0) {
      pending_input_.erase(0, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      // The rest stays queued, and run() polls for POLLOUT before trying again.
      return;
    } else {
      // The program closed its input: nothing more can reach it.
      pending_input_.clear();
      our_input_open_ = false;
      child_->closeStdin();
      return;
    }
  }
  if (close_input_when_fed_) child_->closeStdin();
}

SessionOutcome Session::run() {
  const Clock::time_point started = Clock::now();
  // Set up before the child starts, so a stop signal during the start is noted and passed on by
  // the loop.
  SignalGuard signals;
  if (Expected<ChildProcess> started_child = ChildProcess::start(options_.child)) {
    child_.emplace(std::move(*started_child));
  } else {
    cutRun(SessionCut::StartFailed, started_child.message());
    outcome_.wall_seconds = secondsBetween(started, Clock::now());
    return std::move(outcome_);
  }
  switch (options_.input) {
    case InputMode::Target: {
      // Typed at once: the program reads it when it asks, and a second question meets the end.
      const std::string line = typedLine(options_.target);
      type(line.data(), line.size());
      endTyping();
      break;
    }
    case InputMode::Goal:
      break;  // typed when the prompt shows, from the cells explored by then
    case InputMode::PassThrough:
      our_input_open_ = true;
      break;
  }
  feedInput();

  last_sim_ns_ = status_.sim_time_ns.load();
  last_progress_ = started;
  Clock::time_point last_turn = started;
  std::optional<Clock::time_point> exited_at;
  char buf[65536];

  while (true) {
    const Clock::time_point now = Clock::now();
    // A loop held up (our own output blocked by a paused reader) does not count against
    // the program.
    if (now - last_turn > std::chrono::seconds(1)) last_progress_ += now - last_turn;
    // With progress at 100, the last turn at 103 and this one at 108, last_progress_ moves to 105,
    // so the watchdog still sees 3 s.
    last_turn = now;

    if (const int sig = pending_stop_signal.exchange(0); sig != 0) {
      // A second stop ends a program that ignores the first.
      child_->sendSignal(outcome_.cut == SessionCut::Interrupted ? SIGKILL : sig);
      cutRun(SessionCut::Interrupted, std::string("interrupted by signal ") + std::to_string(sig) +
                                          " (" + strsignal(sig) + ")");
    }
    checkProgress(now);

    child_->poll();
    if (child_->exited()) {
      if (!exited_at) exited_at = now;
      child_->closeStdin();
      our_input_open_ = false;
      // A descriptor goes negative after its end of file, so output left in the pipes at exit is
      // still read.
      const bool drained = child_->stdoutFd() < 0 && child_->stderrFd() < 0;
      // Something the program started may still hold its pipes; do not wait on it long.
      if (drained || now - *exited_at > std::chrono::seconds(2)) break;
    }

    pollfd fds[4];
    nfds_t count = 0;
    int out_slot = -1, err_slot = -1, feed_slot = -1, in_slot = -1;
    if (child_->stdoutFd() >= 0) out_slot = count, fds[count++] = {child_->stdoutFd(), POLLIN, 0};
    if (child_->stderrFd() >= 0) err_slot = count, fds[count++] = {child_->stderrFd(), POLLIN, 0};
    // Polled only with bytes to send; an idle writable pipe would make poll return at once and the
    // loop spin.
    if (child_->stdinFd() >= 0 && !pending_input_.empty()) {
      feed_slot = count, fds[count++] = {child_->stdinFd(), POLLOUT, 0};
    }
    // Our input is left unread while 65536 bytes or more are queued, so a slow program holds back
    // its source instead of filling memory.
    if (our_input_open_ && pending_input_.size() < sizeof buf) {
      in_slot = count, fds[count++] = {io_.in_fd, POLLIN, 0};
    }
    // The 50 ms limit keeps the clocks and the child's state checked when nothing moves.
    const int ready = ::poll(fds, count, 50);
    if (ready <= 0) continue;

    // Any event counts, not just POLLIN: a hang-up can come alone, and the read that returns 0 is
    // what closes the descriptor.
    if (out_slot >= 0 && fds[out_slot].revents != 0) {
      const ssize_t n = ::read(child_->stdoutFd(), buf, sizeof buf);
      if (n > 0) handleOutput(buf, static_cast<size_t>(n));
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) child_->closeStdout();
    }
    if (err_slot >= 0 && fds[err_slot].revents != 0) {
      const ssize_t n = ::read(child_->stderrFd(), buf, sizeof buf);
      // The child's error is read even when ours is broken, or the child would block on a full
      // pipe.
      if (n > 0 && !err_broken_) err_broken_ = !writeAll(io_.err_fd, buf, static_cast<size_t>(n));
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) child_->closeStderr();
    }
    if (in_slot >= 0 && fds[in_slot].revents != 0) {
      const ssize_t n = ::read(io_.in_fd, buf, sizeof buf);
      if (n > 0) {
        type(buf, static_cast<size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        endTyping();
      }
    }
    // Also called with nothing pending, since feedInput is what closes the child's input after
    // endTyping.
    if (feed_slot >= 0 || close_input_when_fed_) feedInput();
  }

  child_->wait();
  outcome_.exit = child_->poll();
  outcome_.typed = typed_.accepted();
  // Goal mode set target_cell at the prompt; the other modes work it out from the accepted target,
  // which needs the frame.
  if (options_.input != InputMode::Goal && outcome_.typed && outcome_.frame) {
    outcome_.target_cell = targetToGoal(*outcome_.frame, *outcome_.typed);
  }
  outcome_.output_lost = out_broken_;
  outcome_.error_lost = err_broken_;
  outcome_.wall_seconds = secondsBetween(started, Clock::now());
  return std::move(outcome_);
}

}  // namespace

SessionOutcome runProgramSession(const SessionOptions& options, RunStatus& status,
                                 const SessionIo& io) {
  Session session(options, status, io);
  return session.run();
}

}  // namespace sim
