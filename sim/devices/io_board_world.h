// The IO board's motors, encoders and distance sensors wired to the world through the
// physics interface: drive commands of motor 1 (left) and 2 (right) set the H-bridge duties,
// the encoder commands read the wheels' quadrature positions in the board's 16 bits, and
// the distance commands read sensors 1 to 4 (front, left, right, back) in millimetres with
// the robot's reading noise.
#pragma once

#include <cstdint>
#include <optional>

#include "sim/core/physics.h"
#include "sim/core/random_stream.h"
#include "sim/devices/back_doors.h"
#include "sim/devices/io_board.h"

namespace sim {

class IoBoardWorld : public IoBoardWiring, public BoardSensorsBackDoor {
 public:
  // `range_sd_mm` is the sensors' own reading noise, drawn from `noise`.
  IoBoardWorld(Physics& physics, double range_sd_mm, RandomStream noise)
      : physics_(physics), range_sd_mm_(range_sd_mm), noise_(noise) {}

  // IoBoardWiring
  void motorCommand(const MotorCommand& command) override;
  int16_t encoderCount(int encoder) override;
  int distanceReading(int sensor) override;
  // The last reading of sensor 1 to 4 the board sent; nothing before the first.
  std::optional<int> lastReading(int sensor) const;

  // BoardSensorsBackDoor
  void addReadingNoise(double sd_mm, RandomStream noise) override;

 private:
  // ---- Configuration
  Physics& physics_;
  const double range_sd_mm_;

  // ---- State
  RandomStream noise_;
  double extra_sd_mm_ = 0.0;
  std::optional<RandomStream> extra_noise_;  // a noise fault's, on top of the sensors' own
  std::optional<int> last_reading_[4];
};

}  // namespace sim
