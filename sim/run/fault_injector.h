// Faults on request, as typed values, acting through the parts' back doors at their times:
// an event on the clock that starts each fault when simulated time reaches it (and plugs a
// gone board back in), so what a fault changes is in place before anything else happens at
// that instant. Faults due at the start are in place before the program's first call.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/core/expected.h"
#include "sim/core/physics.h"
#include "sim/core/virtual_clock.h"
#include "sim/devices/back_doors.h"
#include "sim/run/fault_spec.h"

namespace sim {

// The parts faults act on. What a robot lacks stays null (the board on the direct-wired
// robot); a fault that needs it is refused.
struct FaultTargets {
  std::array<RangerBackDoor*, 4> rangers{};    // by RangeSensor
  std::map<int, ExpanderBackDoor*> expanders;  // by address
  WheelBackDoor* wheels = nullptr;
  BoardBackDoor* board = nullptr;
  BoardSensorsBackDoor* board_sensors = nullptr;
  SerialLineBackDoor* line = nullptr;  // the board's serial path
  std::string board_path;
};

class FaultInjector : public TimedEvents {
 public:
  // The injector for `faults`, in their command-line order (a fault's random draws follow
  // from the run seed and its place), or what makes one of them impossible on these parts.
  static Expected<std::unique_ptr<FaultInjector>> create(std::vector<Fault> faults,
                                                         uint64_t run_seed, FaultTargets targets);

  // Told of each fault as it starts and, for a gone board, as it ends.
  using Observer = std::function<void(const Fault& fault, bool ended, int64_t t_ns)>;
  void observe(Observer observer) { observer_ = std::move(observer); }

  // Starts the faults due now and registers the rest on `clock`, which the injector must
  // outlive.
  void arm(VirtualClock& clock);

  int64_t nextEventNs() const override;
  void runEvents(int64_t t_ns) override;

 private:
  struct Scheduled {
    Fault fault;
    uint64_t place;  // on the command line, which tells its random streams apart
    int64_t start_ns;
    int64_t end_ns;  // -1: never ends
    bool started = false;
    bool ended = false;
  };
  FaultInjector(std::vector<Scheduled> faults, uint64_t run_seed, FaultTargets targets)
      : faults_(std::move(faults)), run_seed_(run_seed), targets_(std::move(targets)) {}
  void start(const Scheduled& s);

  std::vector<Scheduled> faults_;
  uint64_t run_seed_;
  FaultTargets targets_;
  Observer observer_;
};

}  // namespace sim
