/*
 * Builds the devices around one shared clock and descriptor table, attaches them to the bus, and
 * keeps the pointer through which platform calls find the machine. A write to the shutdown
 * expander comes back through its pin listener and sets the sensors' XSHUT lines.
 */
#include "sim/devices/machine.h"

#include "sim/core/internal_fault.h"
#include "sim/core/random_stream.h"

namespace sim {

namespace {
// Owned by whoever installed it; the back-end only borrows it.
Machine* installed = nullptr;

constexpr RangeSensor kRangeSensors[] = {RangeSensor::Front, RangeSensor::Left, RangeSensor::Right,
                                         RangeSensor::Back};
}  // namespace

// Members are initialised in the order the class declares them, so clock_ and fds_ exist before
// bus_ and serial_ take them, and both counter ports before counter_board_. Only the stepper gets
// `world`; the devices get `physics`.
Machine::Machine(Physics& world, Physics& physics, MachineConfig config)
    : config_(config),
      stepper_(world, config_.physics_step_ns),
      bus_(clock_, fds_, config_.timing),
      counter_board_(physics, control_port_, data_port_),
      pwm_(config_.wiring == Wiring::DirectWired ? &physics : nullptr),
      serial_(clock_, fds_, config_.timing) {
  clock_.addEvents(stepper_, EventOrder::World);
  clock_.setMinimumCost(config_.timing.min_call_ns);
  clock_.setIdleSkip(config_.skip_idle_polls, config_.idle_polls_before_skip);
  for (RangeSensor sensor : kRangeSensors) {
    const int i = static_cast<int>(sensor);
    // The sensor index separates the noise streams, so the four sensors share a seed but not a
    // stream.
    tofs_[i] = std::make_unique<Vl53l0x>(
        physics, sensor, config_.tof,
        RandomStream(config_.seed, Stream::TofNoise, static_cast<uint64_t>(i)));
  }
  // The Pi's bus: the four sensors boot at one address, the expanders are wired to theirs.
  const struct {
    // The rows hold references into tofs_, so the loop above has to fill it first.
    uint8_t address;
    I2cAddressing addressing;
    const char* name;
    I2cDevice& device;
  } parts[] = {
      {Vl53l0x::kDefaultAddress, I2cAddressing::Movable, "front VL53L0X", *tofs_[0]},
      {Vl53l0x::kDefaultAddress, I2cAddressing::Movable, "left VL53L0X", *tofs_[1]},
      {Vl53l0x::kDefaultAddress, I2cAddressing::Movable, "right VL53L0X", *tofs_[2]},
      {Vl53l0x::kDefaultAddress, I2cAddressing::Movable, "back VL53L0X", *tofs_[3]},
      {kTofShutdownPortAddress, I2cAddressing::Fixed, "shutdown-line PCF8574", shutdown_port_},
      {kCounterControlPortAddress, I2cAddressing::Fixed, "counter-control PCF8574", control_port_},
      {kCounterDataPortAddress, I2cAddressing::Fixed, "counter-data PCF8574", data_port_},
  };
  for (const auto& part : parts) {
    const Expected<void> attached =
        bus_.attach(I2cBus::kPiBus, part.address, part.addressing, part.name, part.device);
    if (!attached) internalFault(attached.message());
  }
  // Storing the listener does not call it: the sensors hear of their lines only from the first
  // byte written to the port.
  shutdown_port_.setPinListener(
      [this](uint8_t levels, int64_t t_ns) { shutdownLinesChanged(levels, t_ns); });
}

void Machine::attachSerialDevice(const std::string& path, SerialDevice& device) {
  serial_.attach(path, device);
}

void Machine::shutdownLinesChanged(uint8_t levels, int64_t t_ns) {
  for (RangeSensor sensor : kRangeSensors) {
    // Each write passes on all four lines, changed or not. Levels 0x41 raise front (bit 6) and
    // left (bit 0) and hold right and back low.
    tof(sensor).setXshut((levels >> tofShutdownPin(sensor)) & 1, t_ns);
  }
}

void installMachine(Machine* machine) {
  // Nothing is deleted here, so the owner must install null or another machine before destroying
  // this one.
  installed = machine;
}

Machine& machine() {
  if (!installed) internalFault("a platform call came before a simulated machine was installed");
  return *installed;
}

}  // namespace sim
