/*
 * Turns a BenchSpec into a simulated robot that stands behind this process's platform calls.
 * install() first has kitFor() write the kit directory, then constructs an Installed, which builds
 * the robot, wires it, arms its faults and its stop signal, and puts its machine in place last.
 * One file-wide pointer keeps the robot alive until an exit handler deletes it, so install() must
 * run before the robot layer is first called. Trouble writing the kit's files or reading the fault
 * specs is reported as a test failure and does not stop the set-up.
 */
#include "tests/robot_check/bench_robot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "sim/core/clock_events.h"
#include "sim/launcher/kit_directory.h"
#include "sim/launcher/robot_description.h"
#include "sim/run/fault_injector.h"
#include "sim/run/fault_spec.h"
#include "sim/run/sim_config.h"
#include "sim/run/simulated_robot.h"
#include "sim/world/maze.h"
#include "sim/world/robot_choice.h"

namespace bench {

namespace {

class Installed : public BenchRobot {
 public:
  Installed(const BenchSpec& spec, sim::KitDirectory kit)
      : kit_(std::move(kit)), config_(configFor(spec)), robot_(config_) {
    if (spec.miswire) spec.miswire(robot_.harness());
    std::vector<sim::Fault> faults;
    // A spec that does not parse fails the test and is left out; those that do parse still go to
    // the injector.
    for (const std::string& text : spec.faults) {
      sim::Expected<sim::Fault> fault = sim::parseFault(text);
      if (!fault) ADD_FAILURE() << fault.message();
      if (fault) faults.push_back(*fault);
    }
    auto injector = sim::FaultInjector::create(faults, config_.seed, robot_.faultTargets());
    if (!injector) ADD_FAILURE() << injector.message();
    if (injector) {
      injector_ = std::move(*injector);
      injector_->arm(robot_.machine().clock());
    }
    if (spec.stop_signal_at_s >= 0.0) {
      // Copied into the lambda below, because the spec belongs to the caller and may be gone when
      // the event fires.
      const int number = spec.stop_signal;
      // The clock counts nanoseconds, so 1.5 s becomes 1500000000. The duties are printed before
      // the raise, as a handler that ends the process would not come back here.
      signal_ = std::make_unique<sim::OneShotEvent>(
          static_cast<int64_t>(spec.stop_signal_at_s * 1e9), [this, number] {
            sayMotors("at the signal");
            std::raise(number);
          });
      robot_.machine().clock().addEvents(*signal_, sim::EventOrder::Deliveries);
    }
    say_motors_ = spec.say_motors_at_exit;
    sim::installMachine(&robot_.machine());
  }

  void sayMotors(const char* when) {
    if (!say_motors_) return;
    std::fprintf(stderr, "motors %s: %d %d\n", when, robot_.world().netDuty(sim::Wheel::Left),
                 robot_.world().netDuty(sim::Wheel::Right));
  }

  ~Installed() override { sim::installMachine(nullptr); }

  const sim::RobotWorld& world() override { return robot_.world(); }
  double simulatedSeconds() override {
    return static_cast<double>(robot_.machine().clock().now()) / 1e9;
  }

 private:
  static sim::RunConfig configFor(const BenchSpec& spec) {
    sim::RunConfig c;
    c.maze = sim::Maze(1, 3);
    c.start = {0, 0};
    c.heading = spec.heading;
    c.io_version = spec.io_version;
    // The family's body with the bench's changes and noise, never settling, as a real one.
    c.robot = sim::builtinRobot(spec.profile, spec.io_version);
    // The change reaches this body alone: kitFor() writes the description from a fresh
    // builtinRobot().
    if (spec.change) spec.change(c.robot.params);
    c.robot.noise = spec.noise;
    c.robot.settle = sim::Settle::Never;
    c.io_board_name = sim::kSimBoardName;
    c.io_board_path = sim::kSimBoardPath;
    return c;
  }

  // Declaration order matters: robot_ is built from config_, and destruction runs backwards, so
  // the event and the injector go before the robot whose clock they were given.
  sim::KitDirectory kit_;
  sim::RunConfig config_;
  sim::SimulatedRobot robot_;
  std::unique_ptr<sim::FaultInjector> injector_;
  std::unique_ptr<sim::OneShotEvent> signal_;
  bool say_motors_ = false;
};

sim::KitDirectory kitFor(const BenchSpec& spec) {
  sim::Expected<sim::KitDirectory> kit = sim::KitDirectory::create();
  if (!kit) {
    ADD_FAILURE() << kit.message();
    std::abort();
  }
  if (spec.description_file) {
    const auto written = kit->writeDescription(
        sim::robotDescription(sim::builtinRobot(spec.profile, spec.io_version)));
    if (!written) ADD_FAILURE() << written.message();
  }
  const std::string listed =
      spec.board_listed ? sim::usbSearchLine(sim::kSimBoardName, sim::kSimBoardPath) : "";
  if (const auto written = kit->writeUsbSearch(listed); !written)
    ADD_FAILURE() << written.message();
  // Read by the robot layer at its first look for the kit.
  setenv("ROBOT_KIT_DIR", kit->root().c_str(), 1);
  return std::move(*kit);
}

Installed* installed = nullptr;

// Registered before the robot layer's first call registers its own exit hook, so it runs
// after that hook has stopped the motors; it takes the kit directory away.
void removeAtExit() {
  // Before the delete, since the duties are read from the robot's world.
  installed->sayMotors("at the end");
  delete installed;
  installed = nullptr;
}

}  // namespace

BenchRobot& BenchRobot::install(const BenchSpec& spec) {
  installed = new Installed(spec, kitFor(spec));
  std::atexit(removeAtExit);
  return *installed;
}

}  // namespace bench
