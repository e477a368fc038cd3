// The simulated robot's electronics as one object: the clock, the I2C bus with its three
// expanders, the counter board and four time-of-flight chips, the PWM pins driving the
// motors, and the serial terminals. The platform's simulator back-end reaches it through
// the one installed machine.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "sim/core/machine_timing.h"
#include "sim/core/physics.h"
#include "sim/core/physics_stepper.h"
#include "sim/core/virtual_clock.h"
#include "sim/devices/counter_board.h"
#include "sim/devices/file_descriptors.h"
#include "sim/devices/i2c_bus.h"
#include "sim/devices/pcf8574.h"
#include "sim/devices/pwm_pins.h"
#include "sim/devices/serial_ports.h"
#include "sim/devices/vl53l0x.h"

namespace sim {

// Direct-wired: the Pi has an I2C bus with the expanders, counter board and sensors, and
// drives the motors from its PWM pins. IO board: no I2C bus (its set-up gives -1), the
// motors hang on the board behind a serial line.
enum class Wiring { DirectWired, IoBoard };

struct MachineConfig {
  Wiring wiring = Wiring::DirectWired;
  uint64_t seed = 1;  // every noise source of the machine draws from it
  MachineTiming timing;
  Vl53l0xParams tof;
  int64_t physics_step_ns = 100'000;  // the world's integration grid; positive
  // Repeated unchanged duty writes skip ahead to the next tick (nothing they could see
  // changes before it).
  bool skip_idle_polls = true;
  int idle_polls_before_skip = 64;
  // Time of day at simulated time 0, so runs do not depend on the date.
  int64_t epoch_start_s = 1'700'000'000;
};

// The expanders' addresses and the sensors' shutdown lines on the one at 0x20.
constexpr uint8_t kTofShutdownPortAddress = 0x20;
constexpr uint8_t kCounterControlPortAddress = 0x21;
constexpr uint8_t kCounterDataPortAddress = 0x27;
constexpr int tofShutdownPin(RangeSensor sensor) {
  switch (sensor) {
    case RangeSensor::Front:
      return 6;
    case RangeSensor::Left:
      return 0;
    case RangeSensor::Right:
      return 4;
    case RangeSensor::Back:
      return 2;
  }
  return 0;
}

class Machine {
 public:
  explicit Machine(Physics& physics, MachineConfig config = {})
      : Machine(physics, physics, config) {}
  // The world stepped on the clock, and what the devices see of it (the same world through
  // a tap that tells what the hardware does, say).
  Machine(Physics& world, Physics& seen_by_devices, MachineConfig config);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineConfig& config() const { return config_; }
  bool hasI2cBus() const { return config_.wiring == Wiring::DirectWired; }

  VirtualClock& clock() { return clock_; }
  const MachineTiming& timing() const { return config_.timing; }
  I2cBus& bus() { return bus_; }
  Pcf8574& tofShutdownPort() { return shutdown_port_; }
  Pcf8574& counterControlPort() { return control_port_; }
  Pcf8574& counterDataPort() { return data_port_; }
  Vl53l0x& tof(RangeSensor sensor) { return *tofs_[static_cast<int>(sensor)]; }
  const Vl53l0x& tof(RangeSensor sensor) const { return *tofs_[static_cast<int>(sensor)]; }
  PwmPins& pwm() { return pwm_; }
  SerialPorts& serial() { return serial_; }

  // Makes `path` lead to `device` (the IO board's terminal).
  void attachSerialDevice(const std::string& path, SerialDevice& device);

 private:
  void shutdownLinesChanged(uint8_t levels, int64_t t_ns);

  MachineConfig config_;
  FileDescriptors fds_;
  VirtualClock clock_;
  PhysicsStepper stepper_;
  I2cBus bus_;
  Pcf8574 shutdown_port_{kTofShutdownPortAddress};
  Pcf8574 control_port_{kCounterControlPortAddress};
  Pcf8574 data_port_{kCounterDataPortAddress};
  CounterBoard counter_board_;
  std::array<std::unique_ptr<Vl53l0x>, 4> tofs_;
  PwmPins pwm_;
  SerialPorts serial_;
};

// The machine the platform's simulator back-end talks to. Install one before the first
// platform call (the simulator at start-up, a test in its fixture); null uninstalls.
void installMachine(Machine* machine);
// The installed machine; without one the process ends with a message, since a platform
// call has nothing to talk to.
Machine& machine();

}  // namespace sim
