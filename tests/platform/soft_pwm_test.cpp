// Software PWM: duty arithmetic, argument checks, clamping, and the waveform on a fake line.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/hw/soft_pwm.h"
#include "platform/hw/tick_signal.h"
#include "platform/softPwm.h"
#include "platform/wiringPi.h"

namespace {

using namespace std::chrono_literals;

// Checks hw::SoftPwmBank and its helpers, from plain arithmetic up to running threads. The bank's
// opener hands out FakeLine objects, each sharing a LineState with the test, so PWM threads write
// levels and edge counts that the test thread reads. Waveform tests poll with eventually for
// something that must happen, and sleep a few periods to show that something does not. Tests that
// lower process limits do so in a child process, because the change would otherwise stick to the
// later tests.
TEST(SoftPwmTiming, PeriodIsRangeTimes100Us) {
  struct Case {
    int value, range;
    int64_t high_us, low_us;
  };
  // One step of the range lasts 100 us. With 30 of 100 the line is high for 30 x 100 = 3000 us and
  // low for the other 70 steps, 7000 us. At either end of the range one phase has length 0.
  const Case cases[] = {
      {0, 100, 0, 10000}, {100, 100, 10000, 0},  {30, 100, 3000, 7000},
      {1, 1, 100, 0},     {5, 1000, 500, 99500},
  };
  for (const Case& c : cases) {
    const hw::PwmPhases p = hw::pwmPhases(c.value, c.range);
    EXPECT_EQ(p.high_us, c.high_us) << c.value << "/" << c.range;
    EXPECT_EQ(p.low_us, c.low_us) << c.value << "/" << c.range;
  }
}

TEST(SoftPwmTiming, ValuesClampToTheRange) {
  struct Case {
    int value, range, clamped;
  };
  const Case cases[] = {{-5, 100, 0}, {150, 100, 100}, {50, 100, 50}, {7, 5, 5}, {0, 100, 0}};
  for (const Case& c : cases) EXPECT_EQ(hw::clampPwmValue(c.value, c.range), c.clamped);
}

// A GPIO line that records what its PWM thread does with it.
struct LineState {
  // Atomic because the bank's threads write these while the test thread reads them.
  std::atomic<int> level{0};
  // Counts changes from low to high, so setting a high line to high again adds nothing.
  std::atomic<int> rises{0};
  std::atomic<int> falls{0};
  // Latches: one call with the signal open is remembered for the rest of the test.
  std::atomic<bool> set_with_tick_signal_open{false};
  // Not atomic, so it must be set before the line is handed to the bank and left alone afterwards.
  int rise_us = 0;  // how long a set to high takes: a slow ioctl
};

// The bank owns the line, but the record is shared, so a test can still read it after the line is
// destroyed.
class FakeLine final : public hw::GpioLine {
 public:
  explicit FakeLine(std::shared_ptr<LineState> state) : state_(std::move(state)) {}
  void set(int level) override {
    // Looks at the signal mask of whichever thread makes the call.
    if (!hw::tickSignalBlocked()) state_->set_with_tick_signal_open = true;
    // The delay comes before the level is stored, so a halt can arrive while a rise is still on
    // its way.
    if (level == 1 && state_->rise_us > 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(state_->rise_us));
    }
    // Exchange yields the old level and stores the new one in a single step, so two threads
    // setting the line at once cannot count the same edge twice.
    const int before = state_->level.exchange(level);
    if (before == 0 && level == 1) ++state_->rises;
    if (before == 1 && level == 0) ++state_->falls;
  }

 private:
  std::shared_ptr<LineState> state_;
};

class SoftPwmBankTest : public testing::Test {
 protected:
  SoftPwmBankTest() {
    // Runs when the bank claims a line. It copies rise_us_ at that moment, so a test that wants
    // slow lines must set it before calling create.
    bank_.setOpener([this](int bcm, std::string&) -> std::unique_ptr<hw::GpioLine> {
      claimed_.push_back(bcm);
      auto state = std::make_shared<LineState>();
      state->rise_us = rise_us_;
      lines_.push_back(state);
      return std::make_unique<FakeLine>(state);
    });
  }

  // Polls `done` for up to 5 s of real time; the waveform needs only milliseconds.
  template <typename Done>
  static bool eventually(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  int rise_us_ = 0;  // for the lines claimed from here
  std::vector<int> claimed_;
  std::vector<std::shared_ptr<LineState>> lines_;
  hw::SoftPwmBank bank_;  // last: its threads stop before the lines' records go
};

TEST_F(SoftPwmBankTest, RefusesBadArguments) {
  struct Case {
    const char* what;
    int pin, range;
  };
  // Pin 17 lies inside the 0 to 63 range but has no GPIO on the header, so it is refused by the
  // pin translation and not by the range check.
  const Case cases[] = {
      {"negative pin", -1, 100},
      {"pin 64", 64, 100},
      {"range 0", 1, 0},
      {"negative range", 1, -3},
      {"pin off the header", 17, 100},
  };
  testing::internal::CaptureStderr();
  for (const Case& c : cases) EXPECT_EQ(bank_.create(c.pin, 0, c.range), -1) << c.what;
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(claimed_.empty()) << "no line is claimed for a refused output";
}

TEST_F(SoftPwmBankTest, RefusesASecondPwmOnOnePin) {
  ASSERT_EQ(bank_.create(1, 0, 100), 0);
  EXPECT_EQ(bank_.create(1, 0, 100), -1);
  // Still one claim: the second create is turned down before the opener is called.
  EXPECT_EQ(claimed_.size(), 1u);
}

TEST(SoftPwmBank, RefusesBeforeSetUp) {
  hw::SoftPwmBank bank;  // no opener: wiringPiSetup has not run
  testing::internal::CaptureStderr();
  EXPECT_EQ(bank.create(1, 0, 100), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("wiringPiSetup"), std::string::npos);
}

TEST_F(SoftPwmBankTest, ClaimsTheBcmLineOfTheWiringPiPin) {
  for (int pin : {2, 1, 3, 4}) ASSERT_EQ(bank_.create(pin, 0, 100), 0);
  // Lines are claimed in the order of the create calls, so pin 2 with BCM 27 comes first.
  EXPECT_EQ(claimed_, (std::vector<int>{27, 18, 22, 23}));
}

TEST_F(SoftPwmBankTest, WritesClampAndPinsWithoutPwmIgnoreThem) {
  ASSERT_EQ(bank_.create(1, 0, 100), 0);
  struct Case {
    int written, kept;
  };
  for (const Case& c : {Case{150, 100}, Case{-20, 0}, Case{42, 42}, Case{100, 100}}) {
    bank_.write(1, c.written);
    EXPECT_EQ(bank_.value(1), c.kept) << c.written;
  }
  // Pins -1 and 64 lie outside the pin range; 0, 5 and 63 lie inside it but have no PWM at this
  // point. Both kinds read back as -1.
  for (int pin : {-1, 0, 5, 63, 64}) {
    bank_.write(pin, 50);
    EXPECT_EQ(bank_.value(pin), -1) << pin;
  }
  EXPECT_EQ(bank_.create(5, 250, 100), 0);
  EXPECT_EQ(bank_.value(5), 100) << "an initial value beyond the range is clamped too";
}

TEST_F(SoftPwmBankTest, ZeroNeverRisesAndFullRangeNeverFalls) {
  ASSERT_EQ(bank_.create(1, 0, 100), 0);
  LineState& line = *lines_.at(0);
  std::this_thread::sleep_for(50ms);  // five periods at 0
  EXPECT_EQ(line.rises, 0);

  bank_.write(1, 100);
  ASSERT_TRUE(eventually([&] { return line.level == 1; }));
  std::this_thread::sleep_for(50ms);  // five periods at full duty
  EXPECT_EQ(line.falls, 0);

  bank_.write(1, 50);
  // Three edges each way show a repeating waveform and not just the one change caused by the
  // write.
  ASSERT_TRUE(eventually([&] { return line.falls >= 3 && line.rises >= 3; })) << "a waveform";
  EXPECT_FALSE(line.set_with_tick_signal_open) << "PWM threads block SIGALRM";
}

TEST_F(SoftPwmBankTest, StopLeavesEveryLineLow) {
  ASSERT_EQ(bank_.create(1, 100, 100), 0);
  ASSERT_EQ(bank_.create(4, 60, 100), 0);
  // Both outputs must have been high first, otherwise finding them low after the stop would prove
  // nothing.
  ASSERT_TRUE(eventually([&] { return lines_[0]->level == 1 && lines_[1]->rises > 0; }));
  bank_.stopAll();
  for (const auto& line : lines_) EXPECT_EQ(line->level, 0);
  const int rises = lines_[0]->rises + lines_[1]->rises;
  // A write after the stop must be harmless and must not start the output again.
  bank_.write(1, 100);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(lines_[0]->rises + lines_[1]->rises, rises) << "nothing drives a stopped line";
}

TEST_F(SoftPwmBankTest, AHaltDrivesEveryLineLowAtOnceAndHoldsItThere) {
  // The result counts the halted outputs, which is 0 for an empty bank.
  EXPECT_EQ(bank_.haltAll(), 0) << "nothing to halt yet";
  bank_.resumeAll();
  ASSERT_EQ(bank_.create(1, 100, 100), 0);
  ASSERT_EQ(bank_.create(4, 60, 100), 0);
  ASSERT_TRUE(eventually([&] { return lines_[0]->level == 1 && lines_[1]->rises > 0; }));
  EXPECT_EQ(bank_.haltAll(), 2);
  // Read without any wait, so the halt itself has to bring the lines low before it returns.
  for (const auto& line : lines_) EXPECT_EQ(line->level, 0) << "low when the halt returns";
  const int rises = lines_[0]->rises + lines_[1]->rises;
  bank_.write(1, 100);
  bank_.write(4, 100);
  std::this_thread::sleep_for(30ms);  // three periods
  EXPECT_EQ(lines_[0]->rises + lines_[1]->rises, rises) << "nothing rises while halted";
  // Writes made during a halt are stored, so a resume works from the latest duty.
  EXPECT_EQ(bank_.value(4), 100) << "the duties are kept";
}

TEST_F(SoftPwmBankTest, AfterAResumeEveryLineFollowsItsDutyAgain) {
  ASSERT_EQ(bank_.create(1, 100, 100), 0);  // high for good: its thread never sets it again
  ASSERT_EQ(bank_.create(4, 50, 100), 0);
  ASSERT_TRUE(eventually([&] { return lines_[0]->level == 1 && lines_[1]->rises > 0; }));
  bank_.haltAll();
  bank_.resumeAll();
  EXPECT_TRUE(eventually([&] { return lines_[0]->level == 1; })) << "full duty is high again";
  // The count from before and during the halt is the baseline; three further falls are needed to
  // pass.
  const int falls = lines_[1]->falls;
  EXPECT_TRUE(eventually([&] { return lines_[1]->falls > falls + 2; })) << "half duty toggles";
}

// Halts land at any point of the threads' phases, some in the middle of a slow set to high;
// not one may leave a line high.
TEST_F(SoftPwmBankTest, NoHaltLeavesALineHighWhileTheLinesToggle) {
  // A rise takes 60 us of a 100 us high phase, so many halts should meet a thread in the middle of
  // a set.
  rise_us_ = 60;
  // Range 2: periods of 200 us, so the threads set their lines about every 100 us.
  for (int pin : {1, 2, 3, 4}) ASSERT_EQ(bank_.create(pin, 1, 2), 0);
  ASSERT_TRUE(eventually([&] { return lines_[3]->rises > 10; }));
  int left_high = 0;
  for (int round = 0; round < 300; ++round) {
    bank_.haltAll();
    std::this_thread::sleep_for(300us);  // a thread caught mid-set has finished by now
    // Each level is 0 or 1, so the sum counts the samples found high, out of 300 rounds x 4 lines
    // = 1200.
    for (const auto& line : lines_) left_high += line->level.load();
    bank_.resumeAll();
    // Gives waits of 0, 37, 74 and so on up to 222 us, which moves the next halt across the whole
    // 200 us period.
    std::this_thread::sleep_for(std::chrono::microseconds(37 * (round % 7)));
  }
  EXPECT_EQ(left_high, 0);
}

TEST(SoftPwmPriority, AskFor90ThenTheRtprioLimitThenNothing) {
  struct Case {
    const char* what;
    std::vector<int> grants;  // the priorities the system grants
    long limit;
    int granted;
    std::vector<int> asked;
  };
  // The limit is asked for only when it is above 0 and below 90. With limit 40 the requests are
  // 90, then 40; with limit 95 or 0 a refused 90 is the only one.
  const Case cases[] = {
      {"privileged", {90, 40}, 0, 90, {90}},
      {"limit 40", {40}, 40, 40, {90, 40}},
      {"limit 0", {}, 0, 0, {90}},
      {"limit above 90, yet refused", {}, 95, 0, {90}},
      {"limit 40, refused all the same", {}, 40, 0, {90, 40}},
  };
  for (const Case& c : cases) {
    std::vector<int> asked;
    // The callback stands in for the system call and logs each request, so this runs without any
    // privilege.
    const int granted = hw::grantRealTimePriority(90, c.limit, [&](int priority) {
      asked.push_back(priority);
      return std::find(c.grants.begin(), c.grants.end(), priority) != c.grants.end();
    });
    EXPECT_EQ(granted, c.granted) << c.what;
    EXPECT_EQ(asked, c.asked) << c.what;
  }
}

TEST(SoftPwmPriority, TheMessageSaysWhatTheThreadsGot) {
  EXPECT_EQ(hw::realTimeFallbackMessage(90, 90), "");
  EXPECT_EQ(hw::realTimeFallbackMessage(90, 40),
            "softPwm: real-time priority 90 refused; the PWM threads run at real-time "
            "priority 40\n");
  EXPECT_EQ(hw::realTimeFallbackMessage(90, 0),
            "softPwm: real-time priority 90 refused; the PWM threads run at normal priority, "
            "with more jitter (raise the rtprio limit)\n");
}

// Takes CAP_SYS_NICE away from this process, so the rtprio limit alone decides.
void dropNicePrivilege() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  // Reads the current sets first, so that only one bit changes and the other capabilities are
  // kept.
  ASSERT_EQ(syscall(SYS_capget, &header, data), 0);
  // Capabilities are spread over 32-bit words. CAP_SYS_NICE is 23, which gives word 0 and bit 1 <<
  // 23.
  const unsigned word = CAP_SYS_NICE / 32, bit = 1u << (CAP_SYS_NICE % 32);
  data[word].effective &= ~bit;
  // Cleared here too, because a capability that stays permitted could be made effective again.
  data[word].permitted &= ~bit;
  ASSERT_EQ(syscall(SYS_capset, &header, data), 0);
}

// Four PWM threads start under an rtprio limit; exactly one line on standard error.
void startFourUnderLimit(rlim_t limit) {
  const rlimit rtprio{limit, limit};
  // Status 77 is not the 0 that the callers expect, so a limit that cannot be set fails the test
  // instead of passing unnoticed.
  if (setrlimit(RLIMIT_RTPRIO, &rtprio) != 0) std::exit(77);
  // Must come before the bank starts its threads: capabilities belong to a thread, and new threads
  // inherit them from their creator.
  dropNicePrivilege();
  hw::SoftPwmBank bank;
  bank.setOpener([](int, std::string&) -> std::unique_ptr<hw::GpioLine> {
    return std::make_unique<FakeLine>(std::make_shared<LineState>());
  });
  for (int pin : {1, 2, 3, 4}) bank.create(pin, 0, 100);
  // Leaves the threads time to start, so that a repeated message would appear before the exit.
  std::this_thread::sleep_for(100ms);
  bank.stopAll();
  // The exit check needs the child to end by itself; returning from here would count as a failure.
  std::exit(0);
}

// Whether this process may set its rtprio limit to `limit` (raising it needs privilege).
bool rtprioLimitSettable(rlim_t limit) {
  // Tried in a child because a lowered hard limit cannot be raised again without privilege.
  const pid_t child = fork();
  if (child == 0) {
    const rlimit rtprio{limit, limit};
    // _exit skips the exit handlers and does not flush output buffers copied from the parent.
    _exit(setrlimit(RLIMIT_RTPRIO, &rtprio) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SoftPwmPriority, ThreadsRefused90SayItOnceAndTakeTheLimit) {
  if (!rtprioLimitSettable(40)) GTEST_SKIP() << "this process may not raise its rtprio limit";
  // The anchors cover all of standard error, so a second copy of the message from another thread
  // would fail the match.
  EXPECT_EXIT(startFourUnderLimit(40), testing::ExitedWithCode(0),
              "^softPwm: real-time priority 90 refused; the PWM threads run at real-time "
              "priority 40\n$");
}

TEST(SoftPwmPriority, ThreadsWithoutAnyRealTimePrioritySayItOnce) {
  // Needs no skip, since lowering a limit to 0 is open to any process.
  EXPECT_EXIT(startFourUnderLimit(0), testing::ExitedWithCode(0),
              "^softPwm: real-time priority 90 refused; the PWM threads run at normal "
              "priority[^\n]*\n$");
}

// This machine has no GPIO chip: the set-up says so once and creation fails quietly.
TEST(WiringPiOnThisMachine, WithoutGpioEveryPwmCreationFails) {
  if (access("/dev/gpiochip0", F_OK) == 0) GTEST_SKIP() << "this machine has a GPIO chip";
  testing::internal::CaptureStderr();
  EXPECT_EQ(wiringPiSetup(), 0);
  EXPECT_EQ(wiringPiSetup(), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("wiringPiSetup"), std::string::npos) << err;
  EXPECT_NE(softPwmCreate(1, 0, 100), 0);
  softPwmWrite(1, 50);  // no output: nothing happens
  softPwmWrite(-7, 50);
}

}  // namespace
