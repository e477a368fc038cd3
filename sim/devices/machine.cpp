#include "sim/devices/machine.h"

#include "sim/core/exit_status.h"
#include "sim/core/random_streams.h"

#include <cstdio>
#include <cstdlib>

namespace sim {

namespace {
// Owned by whoever installed it; the back-end only borrows it.
Machine* installed = nullptr;
}  // namespace

Machine::Machine(Physics& physics, MachineConfig config)
    : config_(config),
      stepper_(physics, config_.physics_step_ns),
      bus_(clock_, fds_, config_.timing),
      counter_board_(physics, control_port_, data_port_),
      pwm_(config_.wiring == Wiring::DirectWired ? &physics : nullptr),
      serial_(clock_, fds_, config_.timing) {
  clock_.addEvents(stepper_, EventOrder::World);
  clock_.setMinimumCost(config_.timing.min_call_ns);
  clock_.setIdleSkip(config_.skip_idle_polls, config_.idle_polls_before_skip);
  for (RangeSensor sensor :
       {RangeSensor::Front, RangeSensor::Left, RangeSensor::Right, RangeSensor::Back}) {
    int i = static_cast<int>(sensor);
    tofs_[i] = std::make_unique<Vl53l0x>(
        physics, sensor, config_.tof,
        GaussianNoise::deriveSeed(config_.seed, stream::kTofNoise.first + i));
    bus_.attach(*tofs_[i]);
  }
  bus_.attach(shutdown_port_);
  bus_.attach(control_port_);
  bus_.attach(data_port_);
  shutdown_port_.setPinListener(
      [this](uint8_t levels, int64_t t_ns) { shutdownLinesChanged(levels, t_ns); });
}

void Machine::attachSerialDevice(const std::string& path, SerialDevice& device) {
  serial_.attach(path, device);
}

void Machine::shutdownLinesChanged(uint8_t levels, int64_t t_ns) {
  for (RangeSensor sensor :
       {RangeSensor::Front, RangeSensor::Left, RangeSensor::Right, RangeSensor::Back}) {
    tof(sensor).setXshut((levels >> tofShutdownPin(sensor)) & 1, t_ns);
  }
}

void installMachine(Machine* machine) {
  installed = machine;
}

bool machineInstalled() {
  return installed != nullptr;
}

Machine& machine() {
  if (!installed) {
    std::fprintf(stderr, "sim: a platform call came before a simulated machine was installed\n");
    std::exit(kExitInternal);
  }
  return *installed;
}

}  // namespace sim
