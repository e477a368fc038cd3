// A seeded source of Gaussian noise. Every noise source of the simulator has its own, so
// one seed gives the same run on every build: the generator and the transform are both
// fixed here rather than left to the standard library's distributions.
#pragma once

#include <cstdint>
#include <random>

namespace sim {

class GaussianNoise {
 public:
  explicit GaussianNoise(uint64_t seed) : engine_(seed) {}

  // A sample with mean 0 and standard deviation `sd`.
  double sample(double sd);

  // Seeds for independent sources derived from one run seed.
  static uint64_t deriveSeed(uint64_t seed, uint64_t stream);

 private:
  double uniformOpen();  // in (0, 1)

  std::mt19937_64 engine_;
  bool has_spare_ = false;
  double spare_ = 0.0;
};

}  // namespace sim
