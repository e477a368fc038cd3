#include "platform/hw/soft_pwm.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cerrno>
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

namespace {

constexpr int kRealTimePriority = 90;
// A stop request is noticed within this, however long the period.
constexpr int64_t kLongestSleepNs = 10'000'000;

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

// Real-time priority keeps the waveform steady; without the privilege it is refused and
// the thread runs at normal priority, as wiringPi's does.
void askForSteadyTiming() {
  sched_param param{};
  param.sched_priority = std::min(kRealTimePriority, sched_get_priority_max(SCHED_RR));
  pthread_setschedparam(pthread_self(), SCHED_RR, &param);
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

}  // namespace

class SoftPwmBank::Channel {
 public:
  Channel(std::unique_ptr<GpioLine> line, int initial, int range)
      : line_(std::move(line)), range_(range), value_(clampPwmValue(initial, range)) {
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

 private:
  void run() {
    blockTickSignal();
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

  void setLevel(int& level, int wanted) {
    if (level == wanted) return;
    line_->set(wanted);
    level = wanted;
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
  std::atomic<int> value_;
  std::atomic<bool> stop_{false};
  std::thread thread_;  // last: starts once everything above is in place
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
    channel = std::make_unique<Channel>(std::move(line), initial, range);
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

}  // namespace hw
