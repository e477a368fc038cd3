// The device models' back doors: what may be set on a part from outside its bus, by the
// fault injector and by tests. Each is a small interface the model implements beside its
// bus interface, so a caller holds only the door it needs and never reaches the chip's
// registers; what a chip senses of the world comes through the physics interface instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sim/core/physics.h"
#include "sim/core/random_stream.h"

namespace sim {

// A PCF8574's pins and acknowledge.
class ExpanderBackDoor {
 public:
  virtual ~ExpanderBackDoor() = default;
  // Pins held low from outside.
  virtual void setPulledLow(uint8_t mask) = 0;
  // A chip that stops acknowledging its address.
  virtual void setAnswering(bool on) = 0;
};

// A VL53L0X's failures and what it senses.
class RangerBackDoor {
 public:
  virtual ~RangerBackDoor() = default;
  // A distance in place of the world's, or nothing to sense the world again.
  virtual void setDistance(std::optional<double> mm) = 0;
  // A chip that stops acknowledging any address.
  virtual void setAnswering(bool on) = 0;
  // A ranging start whose bit 0 never clears.
  virtual void setStartNeverTaken(bool on) = 0;
  // A measurement that never reports its result.
  virtual void setNeverFinishes(bool on) = 0;
  // How long the chip takes to answer after its shutdown line rises.
  virtual void setBootTimeNs(int64_t ns) = 0;
  // The standard deviation of the reading noise.
  virtual void setNoiseSd(double mm) = 0;
  // Each ranging start, with probability `rate`, gives a measurement that never finishes
  // (the driver's wait times out), drawn from `random` so other noise stays the same.
  virtual void setTimeoutRate(double rate, RandomStream random) = 0;
};

// How the IO board answers the ready probe (a carriage return on an empty line).
enum class ProbeAnswer {
  Ready,       // '>'
  Refuse,      // a filler byte and '#': the host reads the refusal as its second byte
  Silent,      // nothing, to anything
  OtherBytes,  // two bytes that are neither '>' nor '#', at once
};

// The IO board's firmware as it answers.
class BoardBackDoor {
 public:
  virtual ~BoardBackDoor() = default;
  virtual void setProbeAnswer(ProbeAnswer answer) = 0;
  // The four characters of the "v" reply, sent as given (not checked).
  virtual void setVersion(std::string version) = 0;
  // Replaces the reply to one text command (written without its carriage return).
  virtual void setTextReply(std::string command, std::string reply) = 0;
  // Each reply byte is, with probability `rate`, replaced by a random byte (a noisy line).
  virtual void setGarbageRate(double rate, RandomStream random) = 0;
};

// The IO board's replies to the reading commands, replaced whole.
class BoardReplyBackDoor {
 public:
  virtual ~BoardReplyBackDoor() = default;
  // The bytes sent for every encoder and distance command in place of the firmware's own
  // reply (none at all for an empty one), or the firmware's own again for nothing: another
  // firmware's number format, a reply cut short or lost.
  virtual void setReadingReply(std::optional<std::string> bytes) = 0;
};

// The IO board's distance sensors.
class BoardSensorsBackDoor {
 public:
  virtual ~BoardSensorsBackDoor() = default;
  // Gaussian noise of `sd_mm` added to every reading, drawn from `noise`.
  virtual void addReadingNoise(double sd_mm, RandomStream noise) = 0;
};

// A device on a serial path, unplugged and plugged back.
class SerialLineBackDoor {
 public:
  virtual ~SerialLineBackDoor() = default;
  virtual void setPresent(const std::string& path, bool present) = 0;
};

// The cables between the electronics and the body, crossed on purpose: the mistakes a
// robot's builder makes, for the bring-up check to find.
class HarnessBackDoor {
 public:
  virtual ~HarnessBackDoor() = default;
  // Each motor's leads on the other wheel's motor.
  virtual void setMotorsSwapped(bool on) = 0;
  // The two leads of the motor on `wheel` the wrong way round: it turns backwards when
  // driven forwards.
  virtual void setMotorReversed(Wheel wheel, bool on) = 0;
  // The encoders' signals crossed between the sides: each counter counts the other wheel.
  virtual void setEncodersSwapped(bool on) = 0;
  // The two channels of the encoder on `wheel` crossed: a counter that knows the direction
  // counts it backwards (an up-counter cannot tell).
  virtual void setEncoderReversed(Wheel wheel, bool on) = 0;
};

// The I2C bus's own failures.
class BusBackDoor {
 public:
  virtual ~BusBackDoor() = default;
  // The next `count` transfers fail whatever answers.
  virtual void failNextTransfers(int count) = 0;
};

}  // namespace sim
