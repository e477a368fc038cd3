// The clock's events: each at its own time, those of one instant in their order whatever
// order they were added in, the world brought up to every stop on its own grid, and a time
// moved from outside honoured once the owner says so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/core/clock_events.h"
#include "sim/core/physics.h"
#include "sim/core/physics_stepper.h"
#include "sim/core/virtual_clock.h"

namespace sim {
namespace {

// What ran, and when, in one list for every event of a test.
std::vector<std::string> journal;

void note(const std::string& what, int64_t t_ns) {
  journal.push_back(what + "@" + std::to_string(t_ns));
}

// A world that notes each time it is advanced to.
class NotingWorld : public Physics {
 public:
  void setMotorDuty(Wheel, int, int) override {}
  void advanceTo(int64_t t_ns) override { note("world", t_ns); }
  uint64_t pulseTotal(Wheel) const override { return 0; }
  int64_t pulsePosition(Wheel) const override { return 0; }
  double rangeMm(RangeSensor) const override { return 0; }
};

// One event at a time its owner may move.
class Alarm : public TimedEvents {
 public:
  Alarm(std::string name, int64_t at_ns) : name_(std::move(name)), at_ns_(at_ns) {}
  int64_t nextEventNs() const override { return at_ns_; }
  void runEvents(int64_t t_ns) override {
    note(name_, t_ns);
    at_ns_ = -1;
  }
  void set(int64_t at_ns) { at_ns_ = at_ns; }

 private:
  std::string name_;
  int64_t at_ns_;
};

class ClockEvents : public ::testing::Test {
 protected:
  void SetUp() override { journal.clear(); }
  VirtualClock clock_;
};

TEST_F(ClockEvents, EventsOfOneInstantRunInTheirOrderWhateverOrderTheyWereAddedIn) {
  NotingWorld world;
  PhysicsStepper stepper(world, 1'000);
  Alarm delivery("delivery", 3'000), cap("cap", 3'000), observer("observer", 3'000),
      fault("fault", 3'000);
  clock_.addEvents(delivery, EventOrder::Deliveries);
  clock_.addEvents(cap, EventOrder::TimeCap);
  clock_.addEvents(observer, EventOrder::Observers);
  clock_.addEvents(fault, EventOrder::Faults);
  clock_.addEvents(stepper, EventOrder::World);
  clock_.advanceTo(3'000);
  EXPECT_EQ(journal,
            (std::vector<std::string>{"world@1000", "world@2000", "world@3000", "fault@3000",
                                      "observer@3000", "cap@3000", "delivery@3000"}));
}

TEST_F(ClockEvents, TheWorldSeesOnlyItsGridAndIsUpToDateAtEveryOtherEvent) {
  NotingWorld world;
  PhysicsStepper stepper(world, 100);
  Alarm early("a", 250), late("b", 420);
  clock_.addEvents(stepper, EventOrder::World);
  clock_.addEvents(early, EventOrder::Observers);
  clock_.addEvents(late, EventOrder::Observers);
  clock_.charge(330);
  clock_.charge(170);
  EXPECT_EQ(clock_.now(), 500);
  EXPECT_EQ(journal, (std::vector<std::string>{"world@100", "world@200", "a@250", "world@300",
                                               "world@400", "b@420", "world@500"}));
}

TEST_F(ClockEvents, ATimeMovedByItsOwnerIsHonouredOnceTheClockIsTold) {
  Alarm alarm("alarm", -1);
  clock_.addEvents(alarm, EventOrder::Deliveries);
  alarm.set(700);
  clock_.reschedule(alarm);
  clock_.advanceTo(1'000);
  EXPECT_EQ(journal, (std::vector<std::string>{"alarm@700"}));
}

TEST_F(ClockEvents, ARemovedEventNoLongerRuns) {
  Alarm kept("kept", 400), removed("removed", 200);
  clock_.addEvents(kept, EventOrder::Deliveries);
  clock_.addEvents(removed, EventOrder::Deliveries);
  clock_.removeEvents(removed);
  clock_.advanceTo(1'000);
  EXPECT_EQ(journal, (std::vector<std::string>{"kept@400"}));
}

TEST_F(ClockEvents, PeriodicFromTheNextMultipleOneShotOnceAndTimeStopsAtEach) {
  clock_.advanceTo(2'500);
  PeriodicEvent sampler(clock_.now(), 1'000, [this](int64_t t) {
    EXPECT_EQ(clock_.now(), t);
    note("sample", t);
  });
  OneShotEvent signal(4'200, [this] { note("signal", clock_.now()); });
  clock_.addEvents(sampler, EventOrder::Observers);
  clock_.addEvents(signal, EventOrder::Deliveries);
  clock_.advanceTo(6'000);
  EXPECT_EQ(journal, (std::vector<std::string>{"sample@3000", "sample@4000", "signal@4200",
                                               "sample@5000", "sample@6000"}));
}

}  // namespace
}  // namespace sim
