#include "sim/core/random_stream.h"

#include <cmath>
#include <numbers>

namespace sim {

namespace {
// splitmix64 of the pair, so neighbouring seeds and streams give unrelated engines.
uint64_t mix(uint64_t seed, uint64_t key) {
  uint64_t z = seed ^ (0x9E3779B97F4A7C15ull * (key + 1));
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

// The index above the 32 bits of the id, so index 0 is the id alone.
RandomStream::RandomStream(uint64_t seed, Stream stream, uint64_t index)
    : engine_(mix(seed, (index << 32) | static_cast<uint32_t>(stream))) {}

uint32_t RandomStream::below(uint32_t bound) {
  // Rejection keeps every value equally likely.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
  uint64_t draw;
  do {
    draw = engine_();
  } while (draw >= limit);
  return static_cast<uint32_t>(draw % bound);
}

double RandomStream::uniform() {
  // 53 random bits, shifted by half a step so neither 0 nor 1 comes out.
  return (static_cast<double>(engine_() >> 11) + 0.5) / 9007199254740992.0;
}

double RandomStream::normal(double sd) {
  if (has_spare_) {
    has_spare_ = false;
    return spare_ * sd;
  }
  // Box-Muller: two uniforms give two independent normals; keep the second.
  const double radius = std::sqrt(-2.0 * std::log(uniform()));
  const double angle = 2.0 * std::numbers::pi * uniform();
  spare_ = radius * std::sin(angle);
  has_spare_ = true;
  return radius * std::cos(angle) * sd;
}

}  // namespace sim
