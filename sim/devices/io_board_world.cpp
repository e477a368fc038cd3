/*
 * Turns the board's commands into physics calls and physics state into replies. Unwired motor
 * numbers are ignored, and unwired encoders or sensors give 0. Each distance reading is also kept
 * per sensor, so lastReading can return it without drawing new noise.
 */
#include "sim/devices/io_board_world.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {
constexpr int kMaxDuty = 100;
constexpr double kMaxReading = 999999.0;  // six digits

// Motor and encoder 1 is the left wheel, 2 the right; nothing else is wired.
std::optional<Wheel> wheelOf(int number) {
  if (number == 1) return Wheel::Left;
  if (number == 2) return Wheel::Right;
  return std::nullopt;
}
}  // namespace

void IoBoardWorld::motorCommand(const MotorCommand& command) {
  const std::optional<Wheel> wheel = wheelOf(command.motor);
  if (command.kind != MotorCommand::Kind::Drive || !wheel) return;
  // The sign picks the side and the other duty is 0: 60 gives (60, 0), -128 gives (0, 100).
  physics_.setMotorDuty(*wheel, std::clamp(command.value, 0, kMaxDuty),
                        std::clamp(-command.value, 0, kMaxDuty));
}

int16_t IoBoardWorld::encoderCount(int encoder) {
  const std::optional<Wheel> wheel = wheelOf(encoder);
  if (!wheel) return 0;
  // The board counts each wheel's quadrature position in 16 bits.
  const int64_t position = physics_.pulsePosition(*wheel);
  // Only the low 16 bits survive, so the count wraps: position 32768 reads as -32768.
  return static_cast<int16_t>(static_cast<uint16_t>(position & 0xFFFF));
}

int IoBoardWorld::distanceReading(int sensor) {
  if (sensor < 1 || sensor > 4) return 0;
  double mm = physics_.rangeMm(static_cast<RangeSensor>(sensor - 1)) + noise_.normal(range_sd_mm_);
  if (extra_noise_) mm += extra_noise_->normal(extra_sd_mm_);
  // Clamping after the noise is added makes a negative sum read 0 and keeps the result within six
  // digits.
  const int reading = static_cast<int>(std::lround(std::clamp(mm, 0.0, kMaxReading)));
  last_reading_[sensor - 1] = reading;
  return reading;
}

std::optional<int> IoBoardWorld::lastReading(int sensor) const {
  if (sensor < 1 || sensor > 4) return std::nullopt;
  return last_reading_[sensor - 1];
}

void IoBoardWorld::addReadingNoise(double sd_mm, RandomStream noise) {
  extra_sd_mm_ = sd_mm;
  extra_noise_.emplace(noise);
}

}  // namespace sim
