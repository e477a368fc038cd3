#include "platform/hw/soft_pwm.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <thread>

#include "platform/hw/pin_map.h"
#include "platform/hw/tick_signal.h"

namespace hw {

int clampPwmValue(int value, int range) {
  return std::clamp(value, 0, std::max(range, 0));
}

PwmPhases pwmPhases(int value, int range) {
  return {value * kPwmUnitUs, static_cast<int64_t>(range - value) * kPwmUnitUs};
}

int grantRealTimePriority(int wanted, long limit, const std::function<bool(int)>& ask) {
  if (ask(wanted)) return wanted;
  if (limit > 0 && limit < wanted && ask(static_cast<int>(limit))) return static_cast<int>(limit);
  return 0;
}

std::string realTimeFallbackMessage(int wanted, int granted) {
  if (granted >= wanted) return "";
  const std::string refused = "softPwm: real-time priority " + std::to_string(wanted) + " refused";
  if (granted > 0) {
    return refused + "; the PWM threads run at real-time priority " + std::to_string(granted) +
           "\n";
  }
  return refused + "; the PWM threads run at normal priority, with more jitter (raise the " +
         "rtprio limit)\n";
}

namespace {

constexpr int kRealTimePriority = 90;
// A stop request is noticed within this, however long the period.
constexpr int64_t kLongestSleepNs = 10'000'000;
// How long a halt waits for a thread that is setting its line; a set is one ioctl.
constexpr int64_t kHaltWaitNs = 20'000'000;

int64_t monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void sleepUntilNs(int64_t deadline_ns) {
  const timespec deadline{static_cast<time_t>(deadline_ns / 1'000'000'000),
                          static_cast<long>(deadline_ns % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

// Real-time priority keeps the waveform steady. Without the privilege for 90 the threads
// take what the rtprio limit allows, else normal priority; the first thread to fall back
// says so, once for all.
void askForSteadyTiming() {
  const int wanted = std::min(kRealTimePriority, sched_get_priority_max(SCHED_RR));
  rlimit limit{};
  getrlimit(RLIMIT_RTPRIO, &limit);
  const long allowed = limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > LONG_MAX
                           ? LONG_MAX
                           : static_cast<long>(limit.rlim_cur);
  const int granted = grantRealTimePriority(wanted, allowed, [](int priority) {
    sched_param param{};
    param.sched_priority = priority;
    return pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0;
  });
  static std::atomic<bool> reported{false};
  const std::string message = realTimeFallbackMessage(wanted, granted);
  if (!message.empty() && !reported.exchange(true)) std::fputs(message.c_str(), stderr);
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

// A PWM thread takes no process signal (the tick, the stop and job-control signals): none
// cuts a phase short, and the program's handlers run on its own threads. Faults stay open:
// with them blocked the kernel would end the process past every handler.
void takeNoProcessSignals() {
  sigset_t set;
  sigfillset(&set);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) {
    sigdelset(&set, fault);
  }
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace

class SoftPwmBank::Channel {
 public:
  Channel(std::unique_ptr<GpioLine> line, int initial, int range, const Halt& halt)
      : line_(std::move(line)), range_(range), halt_(halt), value_(clampPwmValue(initial, range)) {
    thread_ = std::thread(&Channel::run, this);
  }

  ~Channel() { stop(); }

  void write(int value) { value_.store(clampPwmValue(value, range_), std::memory_order_relaxed); }
  int value() const { return value_.load(std::memory_order_relaxed); }

  void stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    line_->set(0);
  }

  // For a halt that is already on: once the thread is not inside a set of its own, the
  // line goes low and stays low. The wait has a bound, should the halt run on the channel's
  // own thread (a fault there).
  void driveLowForHalt() {
    const int64_t give_up = monotonicNs() + kHaltWaitNs;
    while (setting_.load() && monotonicNs() < give_up) {
      const timespec pause{0, 10'000};
      nanosleep(&pause, nullptr);
    }
    line_->set(0);
  }

 private:
  void run() {
    takeNoProcessSignals();
    askForSteadyTiming();
    const int64_t period_ns = static_cast<int64_t>(range_) * kPwmUnitUs * 1000;
    int level = 0;  // the line was claimed low
    int64_t next = monotonicNs();
    while (!stop_.load(std::memory_order_relaxed)) {
      const PwmPhases phases = pwmPhases(value(), range_);
      if (phases.high_us > 0) {
        setLevel(level, 1);
        next += phases.high_us * 1000;
        if (!sleepUntil(next)) break;
      }
      if (phases.low_us > 0) {
        setLevel(level, 0);
        next += phases.low_us * 1000;
        if (!sleepUntil(next)) break;
      }
      // After a stall of a whole period, start afresh instead of catching up in a burst.
      const int64_t now = monotonicNs();
      if (now - next > period_ns) next = now;
    }
  }

  // `setting_` here and the halt's flag there pair up (both sequentially consistent): either
  // the halt sees this thread inside a set and waits for it to end before it drives the line
  // low, or this thread sees the halt and sets nothing.
  void setLevel(int& level, int wanted) {
    setting_.store(true);
    if (halt_.on.load()) {
      level = 0;  // a halt holds the line low
    } else {
      const uint32_t resumes = halt_.resumes.load();
      if (resumes != seen_resumes_) {
        seen_resumes_ = resumes;
        level = 0;  // a halt drove the line low since this thread last set it
      }
      if (level != wanted) {
        line_->set(wanted);
        level = wanted;
      }
    }
    setting_.store(false);
  }

  // False when a stop was asked for.
  bool sleepUntil(int64_t deadline_ns) {
    for (;;) {
      if (stop_.load(std::memory_order_relaxed)) return false;
      const int64_t now = monotonicNs();
      if (now >= deadline_ns) return true;
      sleepUntilNs(std::min(deadline_ns, now + kLongestSleepNs));
    }
  }

  std::unique_ptr<GpioLine> line_;
  const int range_;
  const Halt& halt_;
  std::atomic<int> value_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> setting_{false};
  uint32_t seen_resumes_ = 0;  // the PWM thread's own
  std::thread thread_;         // last: starts once everything above is in place
};

SoftPwmBank::SoftPwmBank() {
  for (auto& channel : channels_) channel.store(nullptr);
}

SoftPwmBank::~SoftPwmBank() {
  stopAll();
}

void SoftPwmBank::setOpener(LineOpener opener) {
  std::lock_guard<std::mutex> lock(mutex_);
  opener_ = std::move(opener);
}

int SoftPwmBank::create(int pin, int initial, int range) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (pin < 0 || pin >= kPinLimit) return -1;
  if (channels_[static_cast<std::size_t>(pin)].load() != nullptr) return -1;
  if (range <= 0) return -1;
  if (!opener_) {
    std::fprintf(stderr, "softPwmCreate: pin %d: wiringPiSetup has not been called\n", pin);
    return -1;
  }
  const int bcm = wiringPiPinToBcm(pin);
  if (bcm < 0) {
    std::fprintf(stderr, "softPwmCreate: wiringPi pin %d is not on the 40-pin header\n", pin);
    return -1;
  }
  std::string error;
  std::unique_ptr<GpioLine> line = opener_(bcm, error);
  if (!line) {
    if (!error.empty()) {
      std::fprintf(stderr, "softPwmCreate: pin %d (GPIO %d): %s\n", pin, bcm, error.c_str());
    }
    return -1;
  }
  // Threads made from here inherit the block, on top of each PWM thread's own.
  blockTickSignal();
  std::unique_ptr<Channel> channel;
  try {
    channel = std::make_unique<Channel>(std::move(line), initial, range, halt_);
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "softPwmCreate: pin %d: cannot start its thread: %s\n", pin, e.what());
    return e.code().value() > 0 ? e.code().value() : EAGAIN;
  }
  channels_[static_cast<std::size_t>(pin)].store(channel.get());
  owned_.push_back(std::move(channel));
  return 0;
}

void SoftPwmBank::write(int pin, int value) {
  if (pin < 0 || pin >= kPinLimit) return;
  Channel* channel = channels_[static_cast<std::size_t>(pin)].load();
  if (channel != nullptr) channel->write(value);
}

int SoftPwmBank::value(int pin) const {
  if (pin < 0 || pin >= kPinLimit) return -1;
  const Channel* channel = channels_[static_cast<std::size_t>(pin)].load();
  return channel != nullptr ? channel->value() : -1;
}

void SoftPwmBank::stopAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& channel : owned_) channel->stop();
}

// No lock here: a signal handler may have interrupted a creation that holds it. The slots
// are filled only once a channel is complete, and channels live as long as the bank.
int SoftPwmBank::haltAll() {
  halt_.on.store(true);
  int lowered = 0;
  for (auto& slot : channels_) {
    Channel* channel = slot.load();
    if (channel == nullptr) continue;
    channel->driveLowForHalt();
    ++lowered;
  }
  return lowered;
}

void SoftPwmBank::resumeAll() {
  halt_.resumes.fetch_add(1);
  halt_.on.store(false);
}

}  // namespace hw
