// One seeded stream of random numbers for one purpose (maze carving, a motor's spread, wheel
// slip). The engine and every transform are fixed here rather than taken from the standard
// library's distributions, whose output differs between library versions, so one seed
// gives the same world on every build.
#pragma once

#include <cstdint>
#include <random>

namespace sim {

class RandomStream {
 public:
  // `stream` tells apart the sources that share one run seed.
  RandomStream(uint64_t seed, uint64_t stream);

  // Uniform in 0..bound-1; bound must be at least 1.
  uint32_t below(uint32_t bound);
  // Uniform in (0, 1).
  double uniform();
  // Gaussian with mean 0 and standard deviation `sd`.
  double normal(double sd);

 private:
  std::mt19937_64 engine_;
  bool has_spare_ = false;
  double spare_ = 0.0;
};

}  // namespace sim
