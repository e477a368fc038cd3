// The fault injector: each typed fault reaches its part's back door at its time and not
// before, faults from time 0 are in place before anything runs, a gone board comes back,
// and a fault the robot has no part for is refused with a message instead of acting on
// nothing.
#include "sim/run/fault_injector.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "sim/core/virtual_clock.h"

namespace {

using sim::Fault;
using sim::FaultKind;

// Every back-door call of a test, in order, as "part: call".
std::vector<std::string> calls;

// Every fake logs through here into one shared vector, so comparing the whole vector checks the
// order of calls across parts and also catches a call nobody expected.
void called(const std::string& part, const std::string& what) {
  calls.push_back(part + ": " + what);
}

// std::to_string always writes six decimals, so the trailing zeros go first and then a bare point:
// 40 gives "40.000000", "40." and at last "40", while 0.05 gives "0.050000" and then "0.05".
// Without this the expected strings below would need the padding.
std::string number(double v) {
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

// Calls whose value no test here looks at are logged by name alone; a noise level or time-out rate
// is logged with its number, because the cases compare it.
class FakeRanger : public sim::RangerBackDoor {
 public:
  explicit FakeRanger(std::string name) : name_(std::move(name)) {}
  void setDistance(std::optional<double>) override { called(name_, "distance"); }
  void setAnswering(bool on) override { called(name_, on ? "answers" : "silent"); }
  void setStartNeverTaken(bool) override { called(name_, "start never taken"); }
  void setNeverFinishes(bool) override { called(name_, "never finishes"); }
  void setBootTimeNs(int64_t) override { called(name_, "boot time"); }
  void setNoiseSd(double mm) override { called(name_, "noise " + number(mm)); }
  void setTimeoutRate(double rate, sim::RandomStream random) override {
    called(name_, "time-outs " + number(rate));
    // One number drawn from the stream handed over serves as its fingerprint: equal streams give
    // equal numbers, and the wide range makes a chance match between different streams unlikely.
    first_draw = random.below(1'000'000);
  }
  uint32_t first_draw = 0;

 private:
  std::string name_;
};

class FakeExpander : public sim::ExpanderBackDoor {
 public:
  explicit FakeExpander(std::string name) : name_(std::move(name)) {}
  void setPulledLow(uint8_t) override { called(name_, "pulled low"); }
  void setAnswering(bool on) override { called(name_, on ? "answers" : "silent"); }

 private:
  std::string name_;
};

// The side is part of the logged name, so a fault that reaches the wrong wheel shows up as a
// different string.
struct FakeWheels : sim::WheelBackDoor {
  void setWheelStalled(sim::Wheel w, bool on) override {
    called(w == sim::Wheel::Left ? "left wheel" : "right wheel", on ? "stalled" : "free");
  }
  void setWheelGround(sim::Wheel w, double ground) override {
    called(w == sim::Wheel::Left ? "left wheel" : "right wheel", "ground " + number(ground));
  }
};

// One object stands in for three interfaces. The part name in the log ("board", "board sensors" or
// the device path) tells which of them was used.
struct FakeBoard : sim::BoardBackDoor, sim::BoardSensorsBackDoor, sim::SerialLineBackDoor {
  void setProbeAnswer(sim::ProbeAnswer a) override {
    called("board", a == sim::ProbeAnswer::Refuse   ? "refuses"
                    : a == sim::ProbeAnswer::Silent ? "silent"
                                                    : "answers");
  }
  void setVersion(std::string) override { called("board", "version"); }
  void setTextReply(std::string, std::string) override { called("board", "text reply"); }
  void setGarbageRate(double rate, sim::RandomStream) override {
    called("board", "garbage " + number(rate));
  }
  void addReadingNoise(double sd, sim::RandomStream) override {
    called("board sensors", "noise " + number(sd));
  }
  void setPresent(const std::string& path, bool present) override {
    // The path serves as the part name, so the expected strings also check that the injector
    // passes on the board_path it was given.
    called(path, present ? "plugged in" : "unplugged");
  }
};

// Sets only what every fault has; the sensor, wheel, address, amount or end time is filled in by
// the test that needs it.
Fault fault(FaultKind kind, double from_s = 0.0) {
  Fault f;
  f.kind = kind;
  f.from_s = from_s;
  return f;
}

class Injector : public ::testing::Test {
 protected:
  // The log is a global that outlives each test, so it must be emptied first. The table test also
  // calls this by hand between its cases.
  void SetUp() override { calls.clear(); }

  // The parts of the IO-board robot when `with_board`, of the direct-wired one otherwise.
  sim::FaultTargets targets(bool with_board) {
    sim::FaultTargets t;
    // A fault's sensor number is an index into this list: 2 is the right ranger, and 7 has no
    // entry and is refused.
    t.rangers = {&front_, &left_, &right_, &back_};
    t.expanders = {{0x20, &shutdown_}, {0x21, &control_}, {0x27, &data_}};
    t.wheels = &wheels_;
    // Without a board these members keep their defaults, and that is how create learns that a
    // board fault has no part to act on.
    if (with_board) {
      t.board = &board_;
      t.board_sensors = &board_;
      t.line = &board_;
      t.board_path = "/dev/ttyBOARD";
    }
    return t;
  }

  // The seed is fixed at 1, so draws are repeatable. Callers remove the injector's events from
  // clock_ before letting it go, since the clock is a fixture member and outlives it.
  std::unique_ptr<sim::FaultInjector> armed(std::vector<Fault> faults, bool with_board) {
    auto injector = sim::FaultInjector::create(std::move(faults), 1, targets(with_board));
    EXPECT_TRUE(injector) << injector.message();
    // The ASSERT macros cannot be used in a function that returns a value, so the failure is
    // recorded above and the function leaves by hand.
    if (!injector) return nullptr;
    (*injector)->arm(clock_);
    return std::move(*injector);
  }

  sim::VirtualClock clock_;
  FakeRanger front_{"front"}, left_{"left"}, right_{"right"}, back_{"back"};
  FakeExpander shutdown_{"0x20"}, control_{"0x21"}, data_{"0x27"};
  FakeWheels wheels_;
  FakeBoard board_;
};

TEST_F(Injector, EachFaultActsOnItsPartAtItsTimeAndNotBefore) {
  struct Case {
    Fault fault;
    bool with_board;
    std::vector<std::string> calls;
  };
  // Takes the fault by value, edits the copy and returns it, so that a table row can be written as
  // one expression.
  auto with = [](Fault f, auto set) {
    set(f);
    return f;
  };
  const Case cases[] = {
      {with(fault(FaultKind::TofFail, 2), [](Fault& f) { f.sensor = 2; }),
       false,
       {"right: silent"}},
      {with(fault(FaultKind::TofTimeout, 2), [](Fault& f) { f.amount = 0.05; }),
       false,
       {"front: time-outs 0.05", "left: time-outs 0.05", "right: time-outs 0.05",
        "back: time-outs 0.05"}},
      {with(fault(FaultKind::Noise, 2), [](Fault& f) { f.amount = 40; }),
       true,
       {"front: noise 40", "left: noise 40", "right: noise 40", "back: noise 40",
        "board sensors: noise 40"}},
      {with(fault(FaultKind::Noise, 2), [](Fault& f) { f.amount = 40; }),
       false,
       {"front: noise 40", "left: noise 40", "right: noise 40", "back: noise 40"}},
      {with(fault(FaultKind::I2cDead, 2), [](Fault& f) { f.address = 0x27; }),
       false,
       {"0x27: silent"}},
      {with(fault(FaultKind::WheelStall, 2), [](Fault& f) { f.wheel = 0; }),
       false,
       {"left wheel: stalled"}},
      {with(fault(FaultKind::WheelSlip, 2),
            [](Fault& f) {
              f.wheel = 1;
              // A slip is the share of motion lost, while the wheel is told the share that
              // remains: 1 - 0.25 = 0.75.
              f.amount = 0.25;
            }),
       false,
       {"right wheel: ground 0.75"}},
      {fault(FaultKind::BoardRefuse, 2), true, {"board: refuses"}},
      {fault(FaultKind::BoardSilent, 2), true, {"board: silent"}},
      {with(fault(FaultKind::BoardGarbage, 2), [](Fault& f) { f.amount = 0.01; }),
       true,
       {"board: garbage 0.01"}},
  };
  for (const Case& c : cases) {
    SetUp();
    // Each case needs its own clock starting at 0, because the previous one was already moved on
    // to 5 s.
    sim::VirtualClock clock;
    auto injector = sim::FaultInjector::create({c.fault}, 1, targets(c.with_board));
    ASSERT_TRUE(injector) << injector.message();
    (*injector)->arm(clock);
    // One nanosecond short of the 2 s start time, so a fault that acts even slightly early is
    // caught.
    clock.advanceTo(1'999'999'999);
    EXPECT_TRUE(calls.empty()) << calls.front();
    clock.advanceTo(2'000'000'000);
    EXPECT_EQ(calls, c.calls);
    clock.advanceTo(5'000'000'000);
    EXPECT_EQ(calls, c.calls) << "a fault starts once";
    // The injector is destroyed before the clock at the end of the loop body, so its events are
    // taken off first.
    clock.removeEvents(**injector);
  }
}

// The clock is never advanced here: arming alone must apply the fault, otherwise the program under
// test could run for a moment with healthy parts.
TEST_F(Injector, FaultsFromTimeZeroAreInPlaceBeforeTimeMoves) {
  Fault stall = fault(FaultKind::WheelStall);
  stall.wheel = 1;
  auto injector = armed({stall}, false);
  EXPECT_EQ(calls, (std::vector<std::string>{"right wheel: stalled"}));
  EXPECT_EQ(clock_.now(), 0);
  clock_.removeEvents(*injector);
}

TEST_F(Injector, AGoneBoardIsUnpluggedAtTheFirstTimeAndBackAtTheSecond) {
  Fault gone = fault(FaultKind::BoardGone, 5.0);
  gone.until_s = 8.0;
  auto injector = armed({gone}, true);
  clock_.advanceTo(4'999'999'999);
  EXPECT_TRUE(calls.empty());
  clock_.advanceTo(5'000'000'000);
  EXPECT_EQ(calls, (std::vector<std::string>{"/dev/ttyBOARD: unplugged"}));
  clock_.advanceTo(7'999'999'999);
  // Still only the unplugging, one nanosecond before the board is due back at 8 s.
  EXPECT_EQ(calls.size(), 1u);
  // Jumps past 8 s instead of landing on it, so the return must also fire when time passes over
  // it.
  clock_.advanceTo(9'000'000'000);
  EXPECT_EQ(calls,
            (std::vector<std::string>{"/dev/ttyBOARD: unplugged", "/dev/ttyBOARD: plugged in"}));
  clock_.removeEvents(*injector);
}

TEST_F(Injector, EachFaultAndEachSensorDrawsFromItsOwnStream) {
  Fault timeouts = fault(FaultKind::TofTimeout);
  timeouts.amount = 0.5;
  auto first = armed({timeouts}, false);
  const uint32_t front_of_first = front_.first_draw;
  EXPECT_NE(front_.first_draw, left_.first_draw);
  clock_.removeEvents(*first);
  // Both faults set the same rangers, so each fake keeps the draw of the second. It must differ
  // from the first run's, although the two faults are equal in every field.
  auto second = armed({timeouts, timeouts}, false);  // the second fault wrote last
  EXPECT_NE(front_.first_draw, front_of_first);
  clock_.removeEvents(*second);
  auto again = armed({timeouts}, false);
  EXPECT_EQ(front_.first_draw, front_of_first) << "same seed, same place: same draws";
  clock_.removeEvents(*again);
}

TEST_F(Injector, AFaultWithoutItsPartIsRefusedWithAMessage) {
  struct Case {
    Fault fault;
    bool with_board;
    std::string message;
  };
  Fault sensor = fault(FaultKind::TofFail);
  sensor.sensor = 7;
  Fault expander = fault(FaultKind::I2cDead);
  expander.address = 0x30;
  Fault wheel = fault(FaultKind::WheelStall);
  wheel.wheel = 2;
  // The end time of 4 s lies before the start at 5 s.
  Fault back_before_gone = fault(FaultKind::BoardGone, 5.0);
  back_before_gone.until_s = 4.0;
  Fault negative = fault(FaultKind::Noise, -1.0);
  Fault never = fault(FaultKind::Noise, std::numeric_limits<double>::infinity());
  // Every ordered comparison with NaN is false, so a check that only asks whether a time is too
  // small or too large would let it through.
  Fault not_a_time = fault(FaultKind::Noise, std::numeric_limits<double>::quiet_NaN());
  const Case cases[] = {
      {fault(FaultKind::BoardRefuse), false, "fault board:refuse: this robot has no IO board"},
      {fault(FaultKind::BoardGarbage), false, "fault board:garbage: this robot has no IO board"},
      {sensor, false, "fault tof-fail: no sensor 7"},
      {expander, false, "fault i2c-dead: no expander at 0x30"},
      {wheel, false, "fault wheel-stall: no wheel 2"},
      {back_before_gone, true, "fault board:gone: the board must come back after it goes"},
      {negative, false, "fault noise: its times must lie in 0 to 1000000000 s"},
      {never, false, "fault noise: its times must lie in 0 to 1000000000 s"},
      {not_a_time, false, "fault noise: its times must lie in 0 to 1000000000 s"},
  };
  for (const Case& c : cases) {
    // A valid noise fault comes first, so a create that acted on faults one by one before checking
    // them all would leave calls in the log.
    const auto injector =
        sim::FaultInjector::create({fault(FaultKind::Noise), c.fault}, 1, targets(c.with_board));
    ASSERT_FALSE(injector) << c.message;
    EXPECT_EQ(injector.message(), c.message);
  }
  EXPECT_TRUE(calls.empty()) << "a refused set of faults does nothing at all";
}

}  // namespace
