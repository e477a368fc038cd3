// The simulator's one seeded random stream, for one source (maze carving, a motor's spread,
// a sensor's reading noise). The engine and every transform are fixed here rather than
// taken from the standard library's distributions, whose output differs between library
// versions, so one seed gives the same run on every build.
#pragma once

#include <cstdint>
#include <random>

#include "sim/core/random_streams.h"

namespace sim {

class RandomStream {
 public:
  // The stream of source `stream` (and `index` among the sources of its kind) under one run
  // seed; every pair of them gives an unrelated engine.
  RandomStream(uint64_t seed, Stream stream, uint64_t index = 0);

  // Uniform in 0..bound-1; bound must be at least 1.
  uint32_t below(uint32_t bound);
  // Uniform in (0, 1).
  double uniform();
  // Gaussian with mean 0 and standard deviation `sd`. Every call draws, whatever `sd`, so a
  // stream's later draws do not depend on whether its noise was on.
  double normal(double sd);

 private:
  std::mt19937_64 engine_;
  bool has_spare_ = false;
  double spare_ = 0.0;
};

}  // namespace sim
