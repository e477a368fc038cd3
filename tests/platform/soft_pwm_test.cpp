// Software PWM: duty arithmetic, argument checks, clamping, and the waveform on a fake line.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/hw/soft_pwm.h"
#include "platform/hw/tick_signal.h"
#include "platform/softPwm.h"
#include "platform/wiringPi.h"

namespace {

using namespace std::chrono_literals;

TEST(SoftPwmTiming, PeriodIsRangeTimes100Us) {
  struct Case {
    int value, range;
    int64_t high_us, low_us;
  };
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
  std::atomic<int> level{0};
  std::atomic<int> rises{0};
  std::atomic<int> falls{0};
  std::atomic<bool> set_with_tick_signal_open{false};
};

class FakeLine final : public hw::GpioLine {
 public:
  explicit FakeLine(std::shared_ptr<LineState> state) : state_(std::move(state)) {}
  void set(int level) override {
    if (!hw::tickSignalBlocked()) state_->set_with_tick_signal_open = true;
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
    bank_.setOpener([this](int bcm, std::string&) -> std::unique_ptr<hw::GpioLine> {
      claimed_.push_back(bcm);
      auto state = std::make_shared<LineState>();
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

  std::vector<int> claimed_;
  std::vector<std::shared_ptr<LineState>> lines_;
  hw::SoftPwmBank bank_;  // last: its threads stop before the lines' records go
};

TEST_F(SoftPwmBankTest, RefusesBadArguments) {
  struct Case {
    const char* what;
    int pin, range;
  };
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
  ASSERT_TRUE(eventually([&] { return line.falls >= 3 && line.rises >= 3; })) << "a waveform";
  EXPECT_FALSE(line.set_with_tick_signal_open) << "PWM threads block SIGALRM";
}

TEST_F(SoftPwmBankTest, StopLeavesEveryLineLow) {
  ASSERT_EQ(bank_.create(1, 100, 100), 0);
  ASSERT_EQ(bank_.create(4, 60, 100), 0);
  ASSERT_TRUE(eventually([&] { return lines_[0]->level == 1 && lines_[1]->rises > 0; }));
  bank_.stopAll();
  for (const auto& line : lines_) EXPECT_EQ(line->level, 0);
  const int rises = lines_[0]->rises + lines_[1]->rises;
  bank_.write(1, 100);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(lines_[0]->rises + lines_[1]->rises, rises) << "nothing drives a stopped line";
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
