// A simulated machine over a scripted world, installed for the platform calls of one test.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "sim/core/physics.h"
#include "sim/devices/machine.h"

namespace simtest {

// A world whose pulse counts and ranges the test sets by hand; it records what the
// machine asks of it.
class ScriptedPhysics : public sim::Physics {
 public:
  void setMotorDuty(sim::Wheel wheel, int forward, int backward) override {
    duties[static_cast<int>(wheel)] = {forward, backward};
  }
  void advanceTo(int64_t t_ns) override {
    EXPECT_GE(t_ns, time_ns) << "the world went backwards";
    time_ns = t_ns;
    ++advances;
  }
  uint64_t pulseTotal(sim::Wheel wheel) const override { return pulses[static_cast<int>(wheel)]; }
  int64_t pulsePosition(sim::Wheel wheel) const override {
    return static_cast<int64_t>(pulses[static_cast<int>(wheel)]);
  }
  double rangeMm(sim::RangeSensor sensor) const override {
    return ranges[static_cast<int>(sensor)];
  }

  std::array<std::array<int, 2>, 2> duties{};
  std::array<uint64_t, 2> pulses{};
  std::array<double, 4> ranges{150.0, 100.0, 90.0, 500.0};
  int64_t time_ns = 0;
  int64_t advances = 0;
};

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override { build({}); }
  void TearDown() override { sim::installMachine(nullptr); }

  // Replaces the machine with one of another configuration.
  void build(sim::MachineConfig config) {
    sim::installMachine(nullptr);
    machine_.reset();
    world_.time_ns = 0;
    machine_ = std::make_unique<sim::Machine>(world_, config);
    sim::installMachine(machine_.get());
  }

  sim::Machine& machine() { return *machine_; }
  int64_t now() const { return machine_->clock().now(); }

  ScriptedPhysics world_;
  std::unique_ptr<sim::Machine> machine_;
};

}  // namespace simtest
