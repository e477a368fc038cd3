// Every seeded random stream of the simulator, by id, in one place: two sources that drew
// from the same stream would move together, and nothing at run time would show it. Each
// source draws from RandomStream(run seed, its id, its index), the index telling apart the
// sources of one kind (a sensor, a fault's place on the command line). A new source takes
// a new id here and in kEveryStream, which is checked for a repeated id at compile time;
// an id never changes, or every run drawn from it changes with it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim {

enum class Stream : uint32_t {
  MazeCarve = 1,  // the generator's depth-first carving
  // A realistic robot's spread, drawn once per run.
  LeftMotor = 11,
  RightMotor = 12,
  WheelScale = 13,       // both wheels' ground travel
  Slip = 14,             // the wandering slip of both wheels
  TofNoise = 21,         // the VL53L0X readings; index: the sensor
  BoardRangeNoise = 22,  // the IO board's sensor readings
  TofTimeout = 23,       // a profile's time-out rate of the VL53L0X; index: the sensor
  // Faults; index: the fault's place, for the time-outs times 4 plus the sensor.
  FaultTofTimeout = 31,
  FaultReadingNoise = 32,  // a noise fault's on the IO board's readings
  FaultBoardGarbage = 33,
  TestScript = 99,  // a test's own draws
};

inline constexpr Stream kEveryStream[] = {
    Stream::MazeCarve,
    Stream::LeftMotor,
    Stream::RightMotor,
    Stream::WheelScale,
    Stream::Slip,
    Stream::TofNoise,
    Stream::BoardRangeNoise,
    Stream::TofTimeout,
    Stream::FaultTofTimeout,
    Stream::FaultReadingNoise,
    Stream::FaultBoardGarbage,
    Stream::TestScript,
};

namespace stream_check {
constexpr bool allDistinct() {
  for (size_t i = 0; i < std::size(kEveryStream); ++i) {
    for (size_t j = i + 1; j < std::size(kEveryStream); ++j) {
      if (kEveryStream[i] == kEveryStream[j]) return false;
    }
  }
  return true;
}
static_assert(allDistinct(), "two random streams share an id");
}  // namespace stream_check

}  // namespace sim
