// What the simulated electronics need from the physical world, and nothing more. The device
// models (expanders, counter board, time-of-flight chips, IO board) talk to the robot body
// only through this interface, so they can be tested against a scripted world.
#pragma once

#include <cstdint>

namespace sim {

enum class Wheel { Left = 0, Right = 1 };
enum class RangeSensor { Front = 0, Left = 1, Right = 2, Back = 3 };

class Physics {
 public:
  virtual ~Physics() = default;

  // The H-bridge inputs of one motor: duty 0..100 on its forward and its backward pin.
  virtual void setMotorDuty(Wheel wheel, int forward_duty, int backward_duty) = 0;

  // Integrates the world up to simulated time `t_ns` (never backwards).
  virtual void advanceTo(int64_t t_ns) = 0;

  // Encoder pulses of a wheel since the start, every pulse counted whatever the direction
  // (what an up-counter sees).
  virtual uint64_t pulseTotal(Wheel wheel) const = 0;

  // Encoder position of a wheel since the start, signed by the direction of travel (what a
  // quadrature counter sees).
  virtual int64_t pulsePosition(Wheel wheel) const = 0;

  // The distance a sensor's beam travels from the sensor to the nearest wall, millimetres,
  // at the current time; noise and the chip's range limit are the device model's business.
  virtual double rangeMm(RangeSensor sensor) const = 0;
};

// The world's back door: what faults on request may do to the wheels.
class WheelBackDoor {
 public:
  virtual ~WheelBackDoor() = default;
  // A stalled wheel's motor gets no drive whatever it is told, so the wheel and its encoder
  // stop; released, it takes the duty it was last told.
  virtual void setWheelStalled(Wheel wheel, bool stalled) = 0;
  // The fraction of its rim's travel a wheel covers on the floor (1 without slip); its
  // encoder counts it all.
  virtual void setWheelGround(Wheel wheel, double ground) = 0;
};

}  // namespace sim
