// A recorder behind softPwm and wiringPiSetup.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

namespace fake {

struct PwmWrite {
  int pin;
  int value;
  bool operator==(const PwmWrite&) const = default;
};

struct Pwm {
  // The halt and resume a signal handler makes: atomics only, as in a handler.
  std::atomic<int> outputs{0};  // outputs created
  std::atomic<int> halts{0};
  std::atomic<int> resumes{0};
  std::atomic<int> report_fd{-1};  // when set, each halt and resume writes a line to it
  int setups = 0;
  std::vector<int> created;  // pins in creation order
  std::vector<int> refused;  // pins whose creation fails, as a line held elsewhere does
  std::vector<PwmWrite> writes;
  std::array<int, 8> duty = {};
  std::mutex mutex;
  int dutyOf(int pin) {
    std::lock_guard lock(mutex);
    return duty[pin];
  }
  size_t writeCount() {
    std::lock_guard lock(mutex);
    return writes.size();
  }
};

Pwm& pwm();

}  // namespace fake
