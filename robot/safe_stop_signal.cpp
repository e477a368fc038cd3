// The stop signals' handler and the words that say the process is on its way out. Kept
// apart from the stop itself, so the serial link can ask without pulling in the motors.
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

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr char kStopMessage[] = "stop signal: stopping the motors\n";

pthread_t main_thread;  // written before the handler is installed

// Async-signal-safe work only: an atomic exchange, write and pthread_kill.
void onStopSignal(int sig) {
  const int saved_errno = errno;
  int32_t none = 0;
  if (SAFESignal.compare_exchange_strong(none, sig)) {
    const ssize_t ignored = write(STDERR_FILENO, kStopMessage, sizeof kStopMessage - 1);
    (void)ignored;
  }
  // A process signal may land on a PWM or timer thread; pass it on, so that a blocking call
  // of the main flow (a serial read, the target prompt) returns and the check comes soon.
  if (!pthread_equal(pthread_self(), main_thread)) pthread_kill(main_thread, sig);
  errno = saved_errno;
}

}  // namespace

void SAFEInstallHandlers() {
  main_thread = pthread_self();
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : kStopSignals) sigaddset(&action.sa_mask, sig);
  // No SA_RESTART: a blocking read of the main flow returns, so it gets to the check.
  action.sa_flags = 0;
  for (int sig : kStopSignals) {
    struct sigaction before {};
    sigaction(sig, nullptr, &before);
    if (before.sa_handler == SIG_IGN) continue;  // started with nohup or in the background
    sigaction(sig, &action, nullptr);
  }
}

int SAFEEnding() {
  return SAFESignal.load() != 0 || SAFEExiting.load() != 0 ? 1 : 0;
}
