// The drive controller's period on IO version 8: the program's vw_control over the simulated
// bus, with the robot spinning on the spot so the counts move and the pose is updated every
// period. Reported per period: I2C transfers, the simulated time they take against their
// wire time at 100 kHz, the 1 ms ticks lost while the period runs in the tick, and the CPU
// time of one period on this machine (which includes the simulated devices and the world
// integrated over the period's simulated time; the world alone is measured beside it).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>

#include "bench/control/bench_robot.h"
#include "platform/clock.h"
#include "robot/robot.h"

namespace {

// A counter-board read: twelve single-byte transfers, each an address and a data byte with
// start and stop, 20 clocks of 10 us at 100 kHz.
constexpr double kTransfersPerRead = 12;
constexpr double kWireUsPerTransfer = 20 * 10.0;

bench::CorridorRobot& robot() {
  // One per process; set up as the program would be, then the controller's own period is
  // taken off the timer so each case decides who runs it. Set up after the robot exists, so
  // the robot layer's exit hook (which stops the motors) runs while the machine is still
  // installed.
  static bench::CorridorRobot r(8);
  [[maybe_unused]] static const bool ready = [] {
    VWInit();
    MOTORInit8();
    VWStop();
    MOTORDriveRaw(1, 16);
    MOTORDriveRaw(2, -16);
    return true;
  }();
  return r;
}

struct Before {
  uint64_t transfers;
  int64_t now_ns;
  int64_t merged;
};

Before take(bench::CorridorRobot& r) {
  return {r.machine().bus().transferCount(), r.nowNs(), r.machine().clock().ticksMerged()};
}

void perPeriodCounters(benchmark::State& state, bench::CorridorRobot& r, const Before& b,
                       double periods) {
  const double transfers = static_cast<double>(r.machine().bus().transferCount() - b.transfers);
  state.counters["transfers"] = transfers / periods;
  state.counters["floor_transfers"] = kTransfersPerRead;
  state.counters["wire_floor_us"] = kTransfersPerRead * kWireUsPerTransfer;
  state.counters["ticks_lost"] =
      static_cast<double>(r.machine().clock().ticksMerged() - b.merged) / periods;
}

// The period called straight from the main flow, back to back: its CPU time and its cost in
// simulated time.
void controlPeriod(benchmark::State& state, bool direction_change) {
  bench::CorridorRobot& r = robot();
  const Before b = take(r);
  int speed = 16;
  for (auto _ : state) {
    // A direction change of either wheel adds a clear pulse to the next read.
    if (direction_change) MOTORDriveRaw(1, speed = -speed);
    vw_control();
  }
  const auto periods = static_cast<double>(state.iterations());
  perPeriodCounters(state, r, b, periods);
  state.counters["sim_us"] = static_cast<double>(r.nowNs() - b.now_ns) / 1e3 / periods;
  MOTORDriveRaw(1, 16);
}

std::atomic<int64_t> g_periods{0};
std::atomic<int64_t> g_in_period_ns{0};

// The controller's period as the timer service runs it, timed on the simulated clock.
void countedPeriod() {
  sim::VirtualClock& clock = sim::machine().clock();
  const int64_t start = clock.now();
  vw_control();
  g_in_period_ns += clock.now() - start;
  ++g_periods;
}

// The period in the 1 ms tick, every 1000 / F_CONTROL ticks, while the main flow sleeps in
// steps of one period as VWWait does.
void controlPeriodInTick(benchmark::State& state) {
  bench::CorridorRobot& r = robot();
  g_periods = 0;
  g_in_period_ns = 0;
  const int handle = OSAttachTimer(1000 / F_CONTROL.load(), countedPeriod);
  const Before b = take(r);
  const int64_t period_us = 1'000'000 / F_CONTROL.load();
  for (auto _ : state) clockSleepUs(period_us);
  OSDetachTimer(handle);
  const auto periods = static_cast<double>(g_periods.load());
  if (periods == 0) {
    state.SkipWithError("no control period ran");
    return;
  }
  perPeriodCounters(state, r, b, periods);
  state.counters["sim_us"] = static_cast<double>(g_in_period_ns.load()) / 1e3 / periods;
  state.counters["period_ms"] = static_cast<double>(r.nowNs() - b.now_ns) / 1e6 / periods;
  state.counters["periods"] = periods;
}

// The world and the devices alone over the simulated time of one period: the part of the
// period's CPU time that belongs to the simulator.
void worldOverOnePeriod(benchmark::State& state) {
  bench::CorridorRobot& r = robot();
  const int64_t before = r.nowNs();
  vw_control();
  const int64_t period_ns = r.nowNs() - before;
  for (auto _ : state) r.machine().clock().advanceTo(r.nowNs() + period_ns);
  state.counters["sim_us"] = static_cast<double>(period_ns) / 1e3;
}

BENCHMARK_CAPTURE(controlPeriod, steady, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(controlPeriod, direction_change, true)->Unit(benchmark::kMicrosecond);
BENCHMARK(controlPeriodInTick)->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(worldOverOnePeriod)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
