// Every seeded random stream of the simulator, by id, in one place: two sources that drew
// from the same stream would move together, and nothing at run time would show it. The ids
// are checked for overlap at compile time below; a new source takes a new id here.
//
// Two kinds of id still live side by side: a RandomStream's (seed, id), and the seed a
// GaussianNoise is built from (GaussianNoise::deriveSeed(seed, id)). Each kind is checked on
// its own, since the two mix the run seed differently.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim::stream {

// A run of ids: `first` for the first source of a kind, up to `first + count - 1`.
struct IdRange {
  uint64_t first;
  uint64_t count;
};

// ---- RandomStream(run seed, id)
inline constexpr uint64_t kMazeCarve = 1;   // the generator's depth-first carving
inline constexpr uint64_t kLeftMotor = 11;  // a realistic motor's spread, drawn once
inline constexpr uint64_t kRightMotor = 12;
inline constexpr uint64_t kWheelScale = 13;  // both wheels' ground travel, drawn once
inline constexpr uint64_t kSlip = 14;        // the wandering slip of both wheels

// ---- RandomStream(a fault's seed below, id)
inline constexpr uint64_t kTofTimeout = 0x7100;    // from the seed of one sensor of the fault
inline constexpr uint64_t kBoardGarbage = 0x6a7b;  // from the fault's own seed

// ---- GaussianNoise(GaussianNoise::deriveSeed(run seed, id))
inline constexpr IdRange kTofNoise{100, 4};              // by sensor: front, left, right, back
inline constexpr uint64_t kBoardRangeNoise = 0x10b0a2d;  // the IO board's sensors
// A fault's own seed, by its place on the command line.
inline constexpr IdRange kFault{0xfa017000, 0x1000};

// ---- from a fault's seed: GaussianNoise::deriveSeed(fault seed, id)
inline constexpr IdRange kFaultTofSensor{0, 4};  // by sensor, the seed of its time-out stream

namespace check {
template <size_t N>
constexpr bool disjoint(const IdRange (&ranges)[N]) {
  for (size_t i = 0; i < N; ++i) {
    for (size_t j = i + 1; j < N; ++j) {
      const IdRange& a = ranges[i];
      const IdRange& b = ranges[j];
      if (a.first < b.first + b.count && b.first < a.first + a.count) return false;
    }
  }
  return true;
}
inline constexpr IdRange kRandomStreamIds[] = {{kMazeCarve, 1},   {kLeftMotor, 1}, {kRightMotor, 1},
                                               {kWheelScale, 1},  {kSlip, 1},      {kTofTimeout, 1},
                                               {kBoardGarbage, 1}};
inline constexpr IdRange kDerivedSeedIds[] = {kTofNoise, {kBoardRangeNoise, 1}, kFault};
static_assert(disjoint(kRandomStreamIds), "two random streams share an id");
static_assert(disjoint(kDerivedSeedIds), "two noise seeds share an id");
}  // namespace check

}  // namespace sim::stream
