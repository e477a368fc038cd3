// The robot layer's tests run on the simulator's own chips: one simulated machine a process
// (the layer keeps its state for the process, so each case runs in a process of its own),
// installed behind the platform calls as the simulator installs it for the control program,
// over a world the test moves by hand. The direct-wired robot's expanders, counter board and
// time-of-flight chips, and the IO board at the far end of the serial line, are the models
// of sim/devices; nothing here answers for a chip.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/core/physics.h"
#include "sim/devices/io_board.h"
#include "sim/devices/io_board_world.h"
#include "sim/devices/machine.h"

namespace rig {

using sim::RangeSensor;
using sim::Wheel;

// The world as a test sets it: how far each wheel has turned and what each sensor's beam
// meets. Optionally the wheels turn by themselves from the duty their motors get.
class ScriptedWorld : public sim::Physics {
 public:
  void setMotorDuty(Wheel wheel, int forward_duty, int backward_duty) override;
  void advanceTo(int64_t t_ns) override;
  uint64_t pulseTotal(Wheel wheel) const override { return total_[index(wheel)]; }
  int64_t pulsePosition(Wheel wheel) const override { return position_[index(wheel)]; }
  double rangeMm(RangeSensor sensor) const override { return ranges_[static_cast<int>(sensor)]; }

  // The wheel turns `pulses`, forwards when positive: an up-counter counts them all, a
  // quadrature counter (the IO board's) follows the sign.
  void turn(Wheel wheel, int64_t pulses);
  void setRange(RangeSensor sensor, double mm) { ranges_[static_cast<int>(sensor)] = mm; }
  // From now on each wheel turns duty / 100 x `pulses_per_ms` pulses every millisecond,
  // in the direction its motor is driven.
  void turnWheelsFromDuty(double pulses_per_ms) { pulses_per_ms_ = pulses_per_ms; }
  // Forward duty less backward duty, as the motor last got it.
  int netDuty(Wheel wheel) const { return net_duty_[index(wheel)]; }

 private:
  static int index(Wheel wheel) { return wheel == Wheel::Left ? 0 : 1; }

  std::array<uint64_t, 2> total_{};
  std::array<int64_t, 2> position_{};
  std::array<double, 4> ranges_{500.0, 500.0, 500.0, 500.0};
  std::array<int, 2> net_duty_{};
  std::array<double, 2> fraction_{};
  double pulses_per_ms_ = 0.0;
  int64_t time_ns_ = 0;
};

// The serial line to the IO board, with every byte the host sent on it.
class RecordedLine : public sim::SerialDevice {
 public:
  explicit RecordedLine(sim::SerialDevice& device) : device_(device) {}
  void hostSent(uint8_t byte, int64_t t_ns) override;
  std::optional<int64_t> nextByteTime() const override { return device_.nextByteTime(); }
  uint8_t takeByte() override { return device_.takeByte(); }
  void dropPendingToHost() override { device_.dropPendingToHost(); }
  void powerCycle() override { device_.powerCycle(); }

  std::vector<int> sent;

 private:
  sim::SerialDevice& device_;
};

// The path the serial link opens when the description file names no board.
inline constexpr const char* kBoardPath = "/dev/ttyACM0";

// Exact readings: no noise on the time-of-flight chips.
sim::MachineConfig quietConfig();

class SimRobot {
 public:
  // Builds the process's machine for IO version 7 (the IO board on the serial line, no I2C
  // bus) or 8 (direct-wired) and installs it; call it before the layer's first call. It
  // lives until the process ends: the layer's exit hooks still stop the motors through it.
  static SimRobot& install(int io_version = 8, sim::MachineConfig config = quietConfig());
  // The installed one.
  static SimRobot& get();

  sim::Machine& machine() { return machine_; }
  ScriptedWorld& world() { return world_; }
  sim::IoBoard& board() { return board_; }
  // What the host sent the IO board, every byte since the last clear.
  std::vector<int>& sentToBoard() { return line_.sent; }

  // Simulated time, and moving it on: the ticks that fall due run on the way.
  int64_t nowUs();
  void advanceUs(int64_t us);
  void advanceMs(int64_t ms) { advanceUs(ms * 1000); }

  // The duty a PWM pin holds.
  int duty(int pin) { return machine_.pwm().value(pin); }

 private:
  SimRobot(int io_version, const sim::MachineConfig& config);

  ScriptedWorld world_;
  sim::Machine machine_;
  sim::IoBoard board_;
  sim::IoBoardWorld board_wiring_;
  RecordedLine line_;
};

// Shorthands for the installed robot.
inline SimRobot& robot() {
  return SimRobot::get();
}
inline void advanceMs(int64_t ms) {
  robot().advanceMs(ms);
}

}  // namespace rig
