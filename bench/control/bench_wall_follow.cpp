// The wall-following loop of the straight drive on IO version 8: the program's PIDStraight
// over the simulated machine, cell after cell down a straight corridor, counting its cycles
// against simulated time. Its floor is three single-shot ranging measurements back to back;
// the rest of a cycle is the driver's 5 ms result poll, the bus and the wake-ups.
//
// Each case runs in a child process of its own, since the robot layer sets itself up once per
// process and the cases differ in their chips. The time-of-flight driver keeps the budget
// its chips come with (about 33 ms) and offers no way to set another, so the 20 ms case gives
// the simulated chips that measurement time directly.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "bench/control/bench_robot.h"
#include "maze/maze_func_pid.h"
#include "robot/robot.h"

namespace {

constexpr int kCells = 60;      // straight drives measured
constexpr int kSpareCells = 4;  // beyond them, so the front wall never ends a drive

struct DriveFigures {
  int64_t cycles = 0;
  int64_t sim_ns = 0;
  double wall_s = 0;
  int64_t measurement_ns = 0;
  int64_t collisions = 0;
  int64_t cells_advanced = 0;
};

// Drives kCells straight runs after one to set the robot layer up and get moving.
// `measurement_ns` 0 leaves the chips' timing to the driver's budget registers.
DriveFigures driveCorridor(int64_t measurement_ns) {
  sim::Vl53l0xParams tof;
  if (measurement_ns > 0) {
    tof.budget_from_registers = false;
    tof.default_measurement_ns = measurement_ns;
  }
  bench::CorridorRobot robot(kCells + kSpareCells + 1, tof);
  PIDStraight();

  const sim::Vl53l0x& left = robot.machine().tof(sim::RangeSensor::Left);
  const int rangings_before = left.rangingsStarted();
  const int64_t sim_before = robot.nowNs();
  const int cell_before = robot.world().cell().y;
  const auto wall_before = std::chrono::steady_clock::now();
  for (int i = 0; i < kCells; ++i) PIDStraight();
  const auto wall_after = std::chrono::steady_clock::now();

  DriveFigures f;
  // Every cycle takes one left reading; only the front one is ever taken again.
  f.cycles = left.rangingsStarted() - rangings_before;
  f.sim_ns = robot.nowNs() - sim_before;
  f.wall_s = std::chrono::duration<double>(wall_after - wall_before).count();
  f.measurement_ns = left.measurementTimeNs();
  f.collisions = static_cast<int64_t>(robot.world().collisions().size());
  f.cells_advanced = robot.world().cell().y - cell_before;
  MOTORDriveRaw(1, 0);
  MOTORDriveRaw(2, 0);
  return f;
}

void wallFollowLoop(benchmark::State& state, int64_t measurement_ns) {
  DriveFigures f;
  for (auto _ : state) {
    const auto got =
        bench::runInChild<DriveFigures>([measurement_ns] { return driveCorridor(measurement_ns); });
    if (!got || got->cycles <= 0) {
      state.SkipWithError("the straight drives did not finish (the program halted?)");
      return;
    }
    f = *got;
    state.SetIterationTime(f.wall_s);
  }
  const double cycle_ms = static_cast<double>(f.sim_ns) / 1e6 / static_cast<double>(f.cycles);
  const double floor_ms = 3.0 * static_cast<double>(f.measurement_ns) / 1e6;
  state.counters["measurement_ms"] = static_cast<double>(f.measurement_ns) / 1e6;
  state.counters["cycles_per_sim_s"] = 1000.0 / cycle_ms;
  state.counters["cycle_ms"] = cycle_ms;
  state.counters["floor_cycles_per_sim_s"] = 1000.0 / floor_ms;
  state.counters["floor_ms"] = floor_ms;
  state.counters["cycle_over_floor"] = cycle_ms / floor_ms;
  state.counters["cycles"] = static_cast<double>(f.cycles);
  state.counters["cells"] = static_cast<double>(f.cells_advanced);
  state.counters["collisions"] = static_cast<double>(f.collisions);
  state.counters["sim_s_per_wall_s"] = static_cast<double>(f.sim_ns) / 1e9 / f.wall_s;
}

BENCHMARK_CAPTURE(wallFollowLoop, driver_budget, int64_t{0})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(wallFollowLoop, measurement_20ms, int64_t{20'000'000})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
