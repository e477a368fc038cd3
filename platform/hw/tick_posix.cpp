// Robot back-end of the 1 ms tick and its hold.
//
// The interval timer raises SIGALRM every millisecond. The signal handler only counts the
// tick and posts a semaphore; a dedicated timer thread, the one thread of ours that takes
// SIGALRM, runs the tick handler. Around each dispatch the timer thread
//   - takes the hold mutex without waiting for it: while the main flow holds, the thread goes
//     back to its semaphore with SIGALRM open, so the ticks that fall due are still counted,
//     and the release wakes it to hand them over;
//   - blocks SIGALRM, so the kernel merges the ticks that fall due while the handler runs into
//     one, exactly as a blocked SIGALRM does, and no signal ever lands on the handler's own
//     sleeps or serial reads.
#include <pthread.h>
#include <semaphore.h>
#include <sys/time.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/clock.h"
#include "platform/hw/tick_signal.h"

namespace {

class TickService {
 public:
  // Lives until the process ends: the timer thread may still run while exit handlers do.
  static TickService& instance() {
    static TickService* const service = new TickService;
    return *service;
  }

  void start(TickHandler handler) {
    hw::blockTickSignal();
    handler_.store(handler);
    std::call_once(started_, [this] { startThread(); });
    if (!thread_running_) return;
    itimerval period{};
    period.it_interval.tv_usec = kTickUs;
    period.it_value.tv_usec = kTickUs;
    if (setitimer(ITIMER_REAL, &period, nullptr) != 0) {
      std::fprintf(stderr, "clockTickStart: cannot arm the 1 ms timer: %s\n", std::strerror(errno));
    }
  }

  void hold() {
    if (in_tick_) return;
    if (hold_depth_++ == 0) dispatch_.lock();
  }

  void release() {
    if (in_tick_ || hold_depth_ == 0) return;
    if (--hold_depth_ != 0) return;
    dispatch_.unlock();
    sem_post(&wake_);  // hand the held ticks over now, not at the next tick
  }

  bool held() const { return !in_tick_ && hold_depth_ > 0; }
  bool inTick() const { return in_tick_; }

 private:
  static constexpr long kTickUs = 1000;
  static_assert(std::atomic<uint32_t>::is_always_lock_free,
                "the signal handler needs a lock-free counter");

  TickService() {
    sem_init(&wake_, 0, 0);
    self_ = this;
  }

  void startThread() {
    struct sigaction action {};
    action.sa_handler = &TickService::onAlarm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &action, nullptr);
    try {
      // Created with SIGALRM blocked (inherited); the thread opens it where it waits.
      std::thread(&TickService::run, this).detach();
      thread_running_ = true;
    } catch (const std::system_error& e) {
      std::fprintf(stderr, "clockTickStart: cannot start the timer thread: %s\n", e.what());
    }
  }

  // Signal context: an atomic add and sem_post only, both async-signal-safe.
  static void onAlarm(int) {
    const int saved_errno = errno;
    self_->due_.fetch_add(1, std::memory_order_relaxed);
    sem_post(&self_->wake_);
    errno = saved_errno;
  }

  void run() {
    sigset_t alarm_only;
    sigemptyset(&alarm_only);
    sigaddset(&alarm_only, SIGALRM);
    for (;;) {
      pthread_sigmask(SIG_UNBLOCK, &alarm_only, nullptr);
      while (sem_wait(&wake_) != 0 && errno == EINTR) {
      }
      if (due_.load(std::memory_order_relaxed) == 0) continue;
      // Held: go back to counting ticks; the release posts the semaphore again.
      std::unique_lock<std::mutex> lock(dispatch_, std::try_to_lock);
      if (!lock.owns_lock()) continue;
      pthread_sigmask(SIG_BLOCK, &alarm_only, nullptr);
      const uint32_t due = due_.exchange(0, std::memory_order_relaxed);
      const TickHandler handler = handler_.load();
      if (due == 0 || handler == nullptr) continue;
      in_tick_ = true;
      handler(due > INT_MAX ? INT_MAX : static_cast<int>(due));
      in_tick_ = false;
    }
  }

  std::atomic<TickHandler> handler_{nullptr};
  std::atomic<uint32_t> due_{0};  // ticks fallen due and not yet handed to the handler
  sem_t wake_{};
  std::mutex dispatch_;  // held by the timer thread around a dispatch, or by a holder
  std::once_flag started_;
  bool thread_running_ = false;  // written once, under started_

  static TickService* self_;  // set before the handler is installed, read by it
  static thread_local int hold_depth_;
  static thread_local bool in_tick_;
};

TickService* TickService::self_ = nullptr;
thread_local int TickService::hold_depth_ = 0;
thread_local bool TickService::in_tick_ = false;

}  // namespace

void clockTickStart(TickHandler handler) {
  TickService::instance().start(handler);
}
void clockTickHold() {
  TickService::instance().hold();
}
void clockTickRelease() {
  TickService::instance().release();
}
bool clockTickHeld() {
  return TickService::instance().held();
}
bool clockInTick() {
  return TickService::instance().inTick();
}
