// The timer service and the control period on a real tick thread, beside the main flow's
// motor, encoder and pose calls, over the simulated machine's expanders and counter board:
// run under the thread sanitizer, which must stay quiet. Real time is involved, so nothing
// here depends on how fast it passes: every wait is for a state, bounded only by a generous
// deadline.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "fakes/locked_machine.h"
#include "rig/kit_dir.h"
#include "rig/sim_robot.h"
#include "robot/8-motor.h"
#include "robot/8-vomega.h"
#include "robot/servos_and_motors.h"
#include "robot/timer.h"

namespace {

using rig::Wheel;

// Turns the wheels by their motors' duty, every millisecond of real time.
class World {
 public:
  World()
      : thread_([this] {
          while (!stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::lock_guard lock(fake::machineLock());
            step(Wheel::Left, 0);
            step(Wheel::Right, 1);
          }
        }) {}
  ~World() {
    stop_ = true;
    thread_.join();
  }

 private:
  void step(Wheel wheel, int i) {
    rig::ScriptedWorld& world = rig::robot().world();
    fraction_[i] += world.netDuty(wheel) / 25.0;
    const auto whole = static_cast<int64_t>(fraction_[i]);
    fraction_[i] -= static_cast<double>(whole);
    world.turn(wheel, whole);
  }

  double fraction_[2] = {0.0, 0.0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

bool waitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class TickThread : public testing::Test {
 protected:
  void SetUp() override { rig::SimRobot::install(8); }
  static int duty(int pin) {
    std::lock_guard lock(fake::machineLock());
    return rig::robot().duty(pin);
  }
};

TEST_F(TickThread, ControlPeriodRunsBesideTheMainFlow) {
  rig::writeHdt("VOMEGA 100 20 1 20 100 20 0\n");  // 10 ms periods, quiet
  World world;
  int x = 0, y = 0, phi = 0;
  VWGetPosition(x, y, phi);  // starts the controller and the tick
  ASSERT_TRUE(waitFor([] { return OSGetCount() >= 50; }));

  // The maze solver's way: motors driven directly, counts reset, the pose polled.
  MOTORDriveRaw(1, 40);
  MOTORDriveRaw(2, 40);
  int last_x = 0;
  for (int round = 0; round < 20; ++round) {
    ENCODERReset(1);
    ENCODERRead(2);
    ASSERT_TRUE(waitFor([&] {
      VWGetPosition(x, y, phi);
      return x >= last_x + 5;
    })) << "round "
        << round << " x " << x << " count " << Acurrent.load() << " duty " << duty(1);
    EXPECT_GE(x, last_x) << "round " << round;  // a reset never moves the pose back
    last_x = x;
  }
  MOTORDriveRaw(1, 0);
  MOTORDriveRaw(2, 0);

  // A speed-controlled manoeuvre, ended by the control period.
  VWGetPosition(x, y, phi);
  ASSERT_EQ(VWStraight(100, 150), 0);
  VWWait();
  int end_x = 0;
  VWGetPosition(end_x, y, phi);
  EXPECT_GE(end_x - x, 100);
  EXPECT_EQ(VWDone(), 1);
  VWStop();
}

// The fastest period the description file can ask for, with a bus so slow that a period
// takes about twice its interval: the main flow's counter resets (each under the hold) and
// pose reads still get their turn between periods, and the periods go on too.
TEST_F(TickThread, APeriodLongerThanItsIntervalLeavesTheMainFlowItsTurn) {
  rig::writeHdt("VOMEGA 100 20 1 20 1000 20 0\n");
  World world;
  int x = 0, y = 0, phi = 0;
  VWGetPosition(x, y, phi);
  ASSERT_TRUE(waitFor([] { return OSGetCount() >= 20; }));
  fake::transfer_delay_us = 300;  // a dozen transfers: about 4 ms a period
  std::atomic<int> rounds{0};
  std::thread main_flow([&rounds] {
    int px = 0, py = 0, pphi = 0;
    for (int round = 0; round < 30; ++round) {
      ENCODERReset(1);
      VWGetPosition(px, py, pphi);
      ++rounds;
    }
  });
  const bool done = waitFor([&rounds] { return rounds.load() == 30; });
  const int ticks_at_end = OSGetCount();
  fake::transfer_delay_us = 0;
  if (!done) {
    main_flow.detach();
    FAIL() << "the main flow got " << rounds.load() << " of 30 rounds in";
  }
  main_flow.join();
  EXPECT_TRUE(waitFor([ticks_at_end] { return OSGetCount() >= ticks_at_end + 10; }));
  VWStop();
}

}  // namespace
