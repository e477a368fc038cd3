// The signal handlers and the words that say the process is on its way out. Kept apart from
// the stop itself, so the serial link can ask without pulling in the motors.
//
// Three kinds of signal, each handler async-signal-safe:
//   - stop signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE): the motor outputs are halted
//     at once and the signal is noted; the main flow stops the motors through the layer at
//     its next check and ends with 128 + the signal's number.
//   - job-control stops (SIGTSTP, SIGTTIN, SIGTTOU): the outputs are halted, the process
//     stops as it would by default, and after SIGCONT the outputs follow their duties again,
//     unless a stop signal came meanwhile; the run goes on by its own rules.
//   - faults and aborts (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT): the outputs are halted
//     and the signal goes on to the disposition it had before (by default the end, with a
//     core dump).
// Only the direct-wired outputs can be halted from a handler. On IO version 7 the main flow
// stops the board's motors after a stop signal; after a fault or during a job-control stop
// the board keeps its last duty.
#include "robot/safe_stop_signal.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "robot/safe_stop.h"

// Written by the handler, read by the main flow and, through SAFEEnding, by a board exchange
// of the control period.
std::atomic<int32_t> SAFESignal{0};
// Written by the exit hook on the main flow.
std::atomic<int32_t> SAFEExiting{0};

namespace {

static_assert(std::atomic<int32_t>::is_always_lock_free, "the handler needs a lock-free word");

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
constexpr int kJobStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr char kStopMessage[] = "stop signal: stopping the motors\n";

using HaltFunction = int (*)();
using ResumeFunction = void (*)();
std::atomic<HaltFunction> motor_halt{nullptr};
std::atomic<ResumeFunction> motor_resume{nullptr};
static_assert(std::atomic<HaltFunction>::is_always_lock_free);

pthread_t main_thread;                    // written before the handlers are installed
struct sigaction fault_before[NSIG];      // each fault signal's disposition before ours
alignas(16) char fault_stack[64 * 1024];  // a stack overflow leaves no room on the stack

int haltMotors() {
  const HaltFunction halt = motor_halt.load();
  return halt != nullptr ? halt() : 0;
}

void writeError(const char* text, size_t length) {
  const ssize_t ignored = write(STDERR_FILENO, text, length);
  (void)ignored;
}

void onStopSignal(int sig) {
  const int saved_errno = errno;
  haltMotors();
  int32_t none = 0;
  if (SAFESignal.compare_exchange_strong(none, sig)) {
    writeError(kStopMessage, sizeof kStopMessage - 1);
  }
  // A process signal may land on the timer thread; pass it on, so that a blocking call of
  // the main flow (a serial read, the target prompt) returns and the check comes soon.
  if (!pthread_equal(pthread_self(), main_thread)) pthread_kill(main_thread, sig);
  errno = saved_errno;
}

bool stopSignalPending() {
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  for (int sig : kStopSignals) {
    if (sigismember(&pending, sig) == 1) return true;
  }
  return false;
}

void onJobStop(int sig) {
  const int saved_errno = errno;
  haltMotors();
  struct sigaction ours {};
  struct sigaction stop_now {};
  stop_now.sa_handler = SIG_DFL;
  sigemptyset(&stop_now.sa_mask);
  sigaction(sig, &stop_now, &ours);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, sig);
  raise(sig);
  pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);  // the process stops here
  pthread_sigmask(SIG_BLOCK, &just_this, nullptr);
  sigaction(sig, &ours, nullptr);
  // Continued. A stop signal sent meanwhile (the shell's kill sends SIGCONT after it) waits
  // behind this handler and keeps the outputs low.
  const ResumeFunction resume = motor_resume.load();
  if (resume != nullptr && SAFESignal.load() == 0 && SAFEExiting.load() == 0 &&
      !stopSignalPending()) {
    resume();
  }
  errno = saved_errno;
}

// "fatal signal N: motor outputs set low", without stdio.
void reportFault(int sig) {
  char line[64] = "fatal signal ";
  size_t at = sizeof "fatal signal " - 1;
  char digits[8];
  size_t count = 0;
  for (int n = sig; n > 0 && count < sizeof digits; n /= 10) digits[count++] = '0' + n % 10;
  while (count > 0) line[at++] = digits[--count];
  constexpr char kTail[] = ": motor outputs set low\n";
  for (size_t i = 0; i + 1 < sizeof kTail; ++i) line[at++] = kTail[i];
  writeError(line, at);
}

void onFault(int sig, siginfo_t* info, void*) {
  if (haltMotors() > 0) reportFault(sig);
  sigaction(sig, &fault_before[sig], nullptr);
  // A faulting instruction faults again when the handler returns, now into the disposition
  // from before, with its own details; a signal that was sent or raised is raised again.
  if (info != nullptr && info->si_code > 0) return;
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, sig);
  raise(sig);
  pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
}

template <size_t N>
void addAll(sigset_t& set, const int (&signals)[N]) {
  for (int sig : signals) sigaddset(&set, sig);
}

// Leaves a signal the process was started to ignore ignored (nohup, a background job).
template <size_t N>
void install(const int (&signals)[N], const struct sigaction& action,
             struct sigaction* before_table) {
  for (int sig : signals) {
    struct sigaction before {};
    sigaction(sig, nullptr, &before);
    if (before.sa_handler == SIG_IGN) continue;
    if (before_table != nullptr) before_table[sig] = before;
    sigaction(sig, &action, nullptr);
  }
}

}  // namespace

void SAFESetSignalMotorStop(int (*halt)(), void (*resume)()) {
  motor_resume.store(resume);
  motor_halt.store(halt);
}

void SAFEInstallHandlers() {
  main_thread = pthread_self();
  stack_t stack{};
  stack.ss_sp = fault_stack;
  stack.ss_size = sizeof fault_stack;
  sigaltstack(&stack, nullptr);

  sigset_t ours;
  sigemptyset(&ours);
  addAll(ours, kStopSignals);
  addAll(ours, kJobStopSignals);

  struct sigaction stop {};
  stop.sa_handler = onStopSignal;
  stop.sa_mask = ours;
  // No SA_RESTART: a blocking read of the main flow returns, so it gets to the check.
  stop.sa_flags = 0;
  install(kStopSignals, stop, nullptr);

  struct sigaction job {};
  job.sa_handler = onJobStop;
  job.sa_mask = ours;
  // A read interrupted by the stop goes on after it: the target prompt must not take the
  // interruption for the end of input.
  job.sa_flags = SA_RESTART;
  install(kJobStopSignals, job, nullptr);

  struct sigaction fault {};
  fault.sa_sigaction = onFault;
  fault.sa_mask = ours;
  fault.sa_flags = SA_SIGINFO | SA_ONSTACK;
  install(kFaultSignals, fault, fault_before);
}

int SAFEEnding() {
  return SAFESignal.load() != 0 || SAFEExiting.load() != 0 ? 1 : 0;
}
