// Software PWM as wiringPi makes it: one thread per pin, 100 us units, a period of
// range x 100 us, the duty read once at the start of each period.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hw {

// One GPIO output line, claimed for us alone. Set only from the thread that owns its PWM.
class GpioLine {
 public:
  virtual ~GpioLine() = default;
  virtual void set(int level) = 0;
};

// Claims the line at BCM offset `bcm` as an output driven low. Returns nullptr when it
// cannot, with `error` saying why (left empty when the reason was reported already).
using LineOpener = std::function<std::unique_ptr<GpioLine>(int bcm, std::string& error)>;

inline constexpr int64_t kPwmUnitUs = 100;

struct PwmPhases {
  int64_t high_us;
  int64_t low_us;
};

// The duty value clamped to 0..range.
int clampPwmValue(int value, int range);

// High and low time of one period for a value already in 0..range.
PwmPhases pwmPhases(int value, int range);

// The real-time priority a PWM thread runs at: `ask` (a SCHED_RR request at a priority,
// true when granted) is tried at `wanted`, then at the rtprio limit `limit` when that is
// lower and above 0. Returns the priority granted, 0 for none.
int grantRealTimePriority(int wanted, long limit, const std::function<bool(int)>& ask);

// The line that says the PWM threads run below `wanted`; empty when they got it.
std::string realTimeFallbackMessage(int wanted, int granted);

// The PWM outputs of wiringPi pins 0..63.
class SoftPwmBank {
 public:
  static constexpr int kPinLimit = 64;

  SoftPwmBank();
  ~SoftPwmBank();
  SoftPwmBank(const SoftPwmBank&) = delete;
  SoftPwmBank& operator=(const SoftPwmBank&) = delete;

  // What wiringPiSetup provides; without it no output can be created.
  void setOpener(LineOpener opener);

  // Starts a PWM on wiringPi pin `pin`: -1 for a pin outside 0..63, a pin that already has
  // a PWM, a range of 0 or less, no set-up, a pin off the header or a line that cannot be
  // claimed; the thread-creation error number when the thread cannot start; 0 otherwise.
  int create(int pin, int initial, int range);

  // Sets the duty, clamped to 0..range; ignored for a pin without a PWM.
  void write(int pin, int value);

  // The duty in force for `pin`, or -1 without a PWM.
  int value(int pin) const;

  // Ends every PWM thread and leaves each line low, so no motor runs on after the process.
  // Later writes are kept but drive nothing.
  void stopAll();

  // Drives every line low now and keeps it low, whatever is written, until resumeAll; the
  // duties are kept. Async-signal-safe: atomics, the lines' own set and nanosleep. Returns
  // the number of lines driven low.
  int haltAll();

  // Lets every line follow its duty again, from its thread's next phase. Async-signal-safe.
  void resumeAll();

  // What a halt shares with the PWM threads.
  struct Halt {
    std::atomic<bool> on{false};
    // Counts the resumes: a thread's idea of its line's level is stale once this changes.
    std::atomic<uint32_t> resumes{0};
  };

 private:
  class Channel;

  mutable std::mutex mutex_;  // guards opener_, owned_ and creation; writes need no lock
  LineOpener opener_;
  std::array<std::atomic<Channel*>, kPinLimit> channels_;
  std::vector<std::unique_ptr<Channel>> owned_;
  Halt halt_;
};

}  // namespace hw
