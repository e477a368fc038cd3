// A real-time tick thread behind platform/clock.h, built the way the robot back-end is: a
// thread runs the handler every 1 ms under a mutex that the tick hold takes. Used where the
// robot build's own tick is not linked in.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/clock.h"

namespace {

using Clock = std::chrono::steady_clock;

// One thread calls the handler with the milliseconds that have passed, holding dispatch while it
// does. A tick hold takes the same mutex, so the handler cannot run while another thread holds the
// tick.
class TickThread {
 public:
  ~TickThread() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

  void start(TickHandler handler) {
    // Stored before the thread first starts, so run finds it set. A later start changes handler
    // and origin but keeps the thread.
    handler_ = handler;
    origin_ = Clock::now();
    delivered_ = 0;
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }

  std::recursive_mutex dispatch;
  static thread_local bool in_tick;
  // Counts this thread's nested holds, so that only the outermost one locks and unlocks dispatch.
  static thread_local int depth;

 private:
  void run() {
    int64_t due = 1;
    while (!stop_) {
      std::this_thread::sleep_until(origin_.load() + std::chrono::milliseconds(due));
      const auto now = Clock::now();
      // Counted from the origin, so lateness does not add up. The time is read before the lock: if
      // the tick due at 5 ms waits out a hold until 9.3 ms, the handler gets 1 first and then, on
      // the next round, 4.
      due = std::chrono::duration_cast<std::chrono::milliseconds>(now - origin_.load()).count() + 1;
      std::lock_guard lock(dispatch);
      const int64_t reached = due - 1;
      const int elapsed = static_cast<int>(reached - delivered_);
      if (elapsed <= 0) continue;
      delivered_ = reached;
      in_tick = true;
      handler_.load()(elapsed);
      in_tick = false;
    }
  }

  std::atomic<TickHandler> handler_{nullptr};
  std::atomic<Clock::time_point> origin_{};
  int64_t delivered_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

thread_local bool TickThread::in_tick = false;
thread_local int TickThread::depth = 0;

TickThread& ticker() {
  static TickThread t;
  return t;
}

}  // namespace

int64_t clockMonotonicUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
      .count();
}

void clockSleepUs(int64_t us) {
  std::this_thread::sleep_for(std::chrono::microseconds(us));
}

void clockTimeOfDay(int64_t& seconds, int32_t& microseconds) {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  microseconds = static_cast<int32_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(since).count() % 1000000);
}

void clockBusyRounds(int64_t rounds) {
  // volatile keeps the compiler from removing a loop that has no other effect.
  volatile int flag = 0;
  for (int64_t i = 0; i < rounds; ++i) flag = flag == 0 ? 1 : 0;
}

void clockTickStart(TickHandler handler) {
  ticker().start(handler);
}

void clockTickHold() {
  // The handler already runs under dispatch, so a hold inside it does nothing, and the matching
  // release must not count either.
  if (TickThread::in_tick) return;
  if (TickThread::depth++ == 0) ticker().dispatch.lock();
}

void clockTickRelease() {
  // A release has to come from the holding thread: depth is per thread, and where it is 0 the call
  // does nothing.
  if (TickThread::in_tick || TickThread::depth == 0) return;
  if (--TickThread::depth == 0) ticker().dispatch.unlock();
}

bool clockTickHeld() {
  return !TickThread::in_tick && TickThread::depth > 0;
}

bool clockInTick() {
  return TickThread::in_tick;
}
