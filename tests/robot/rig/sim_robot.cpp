/*
 * Sets up the one simulated robot of a test process and turns motor duty into wheel pulses as
 * simulated time passes. install() builds and publishes it, and get() aborts if that has not
 * happened yet.
 */
#include "rig/sim_robot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace rig {

namespace {

SimRobot* installed = nullptr;

sim::MachineConfig withWiring(sim::MachineConfig config, int io_version) {
  // Every version other than 7 gives the direct-wired robot.
  config.wiring = io_version == 7 ? sim::Wiring::IoBoard : sim::Wiring::DirectWired;
  return config;
}

}  // namespace

void ScriptedWorld::setMotorDuty(Wheel wheel, int forward_duty, int backward_duty) {
  // The new duty counts for all time since the last advanceTo, so bring the world up to date
  // before changing it.
  net_duty_[index(wheel)] = forward_duty - backward_duty;
}

void ScriptedWorld::advanceTo(int64_t t_ns) {
  const double ms = static_cast<double>(t_ns - time_ns_) / 1e6;
  // Stored even when the wheels do not turn by themselves, so switching that on later does not
  // count the time before.
  time_ns_ = t_ns;
  if (pulses_per_ms_ <= 0.0) return;
  for (Wheel wheel : {Wheel::Left, Wheel::Right}) {
    const int i = index(wheel);
    // At net duty 60, 0.5 pulses per ms and 5 ms this adds 1.5: one pulse is turned and 0.5
    // carried to the next step.
    fraction_[i] += net_duty_[i] / 100.0 * pulses_per_ms_ * ms;
    const auto whole = static_cast<int64_t>(fraction_[i]);  // toward zero, either way
    fraction_[i] -= static_cast<double>(whole);
    turn(wheel, whole);
  }
}

void ScriptedWorld::turn(Wheel wheel, int64_t pulses) {
  total_[index(wheel)] += static_cast<uint64_t>(std::llabs(pulses));
  position_[index(wheel)] += pulses;
}

void RecordedLine::hostSent(uint8_t byte, int64_t t_ns) {
  sent.push_back(byte);
  device_.hostSent(byte, t_ns);
}

sim::MachineConfig quietConfig() {
  sim::MachineConfig config;
  config.tof.noise_sd_mm = 0.0;
  return config;
}

// Members are built in the header's order: world_ before the machine that takes it, board_ before
// line_, which keeps a reference to it.
SimRobot::SimRobot(int io_version, const sim::MachineConfig& config)
    : machine_(world_, withWiring(config, io_version)),
      board_wiring_(world_, 0.0, sim::RandomStream(config.seed, sim::Stream::TestScript)),
      line_(board_) {
  board_.wire(board_wiring_);
  machine_.attachSerialDevice(kBoardPath, line_);  // on IO version 8 it stays unused
  sim::installMachine(&machine_);
}

SimRobot& SimRobot::install(int io_version, sim::MachineConfig config) {
  if (installed != nullptr) {
    ADD_FAILURE() << "a second simulated robot in one process";
    // ADD_FAILURE only records the failure; the abort keeps the first robot from being replaced.
    std::abort();
  }
  installed = new SimRobot(io_version, config);  // never destroyed: see the header
  return *installed;
}

SimRobot& SimRobot::get() {
  if (installed == nullptr) {
    std::fputs("rig: no simulated robot installed\n", stderr);
    std::abort();
  }
  return *installed;
}

int64_t SimRobot::nowUs() {
  return machine_.clock().now() / 1000;
}

void SimRobot::advanceUs(int64_t us) {
  sim::VirtualClock& clock = machine_.clock();
  clock.advanceTo(clock.now() + us * 1000);
}

}  // namespace rig
