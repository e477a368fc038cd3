#include "sim/core/gaussian_noise.h"

#include <cmath>
#include <numbers>

namespace sim {

double GaussianNoise::uniformOpen() {
  // 53 random bits, shifted by half a step so neither 0 nor 1 comes out.
  uint64_t bits = engine_() >> 11;
  return (static_cast<double>(bits) + 0.5) / 9007199254740992.0;
}

double GaussianNoise::sample(double sd) {
  if (sd == 0.0) return 0.0;
  if (has_spare_) {
    has_spare_ = false;
    return spare_ * sd;
  }
  // Box-Muller: two uniforms give two independent normals; keep the second.
  double radius = std::sqrt(-2.0 * std::log(uniformOpen()));
  double angle = 2.0 * std::numbers::pi * uniformOpen();
  spare_ = radius * std::sin(angle);
  has_spare_ = true;
  return radius * std::cos(angle) * sd;
}

uint64_t GaussianNoise::deriveSeed(uint64_t seed, uint64_t stream) {
  // splitmix64 of the pair, so neighbouring streams are unrelated.
  uint64_t z = seed + 0x9E3779B97F4A7C15ull * (stream + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace sim
