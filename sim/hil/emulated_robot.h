// The robot the emulated kernel devices belong to: the simulated robot of the run
// configuration (world, devices, faults, status, trace) driven by the wall clock, the GPIO
// chip whose motor lines feed its H-bridges, the i2c-dev descriptors on its bus, and on the
// IO-board robot its board served on a pseudo-terminal. Made once, when the preload library
// starts in the robot binary's process, and never destroyed: the program's exit hooks still
// drive it, and its last figures go out after them.
//
// Threads: a world thread of its own brings the world up to the wall clock every
// millisecond and feeds the motors the duties the lines show; the program's threads reach
// the bus through i2cIoctl, which holds the world still for the transfer and returns once
// its wire time has passed; the pseudo-terminal's thread serves the board. One mutex holds
// the world; the lines need none. Every thread of the emulation blocks every signal, so the
// program's handlers run only on the program's own threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim/devices/pty_server.h"
#include "sim/hil/edge_queue.h"
#include "sim/hil/gpio_chip_emulator.h"
#include "sim/hil/hil_env.h"
#include "sim/hil/i2c_dev_emulator.h"
#include "sim/hil/line_record.h"
#include "sim/hil/line_waveform.h"
#include "sim/run/program_run.h"

namespace sim::hil {

struct EmulationSettings {
  std::string line_record_path;  // empty: no record
  std::vector<Miswire> miswiring;
};

// The software PWM's period, a range of 100 in 100 us units, over which a motor line's duty
// is taken.
inline constexpr int64_t kPwmPeriodNs = 10'000'000;
// How often the world thread brings the world up to the wall clock.
inline constexpr int64_t kWorldPeriodNs = 1'000'000;

class EmulatedRobot final : private LineListener {
 public:
  // Switches the robot on. Ends the process (status 70, a message) when the run cannot start.
  static EmulatedRobot& start(const RunConfig& config, const EmulationSettings& settings);

  EmulatedGpioChip& gpio() { return gpio_; }

  // /dev/i2c-1: false (ENOENT) on the robot without the bus.
  bool hasI2cBus() const { return has_bus_; }
  // A new descriptor `fd` of the bus, its ioctls, its close. Each returns 0, a value read or
  // a negative errno.
  void i2cOpened(int fd);
  int i2cIoctl(int fd, unsigned long request, void* arg);
  void i2cClosed(int fd);

  // After the program's exit hooks: the last figures, the record's exit row, and the world
  // stands still from here.
  void finishAtExit();

 private:
  EmulatedRobot(const RunConfig& config, const EmulationSettings& settings);
  void lineChanged(const LineRow& row) override;
  void worldLoop();
  // Under the mutex: the motors fed what the lines show, the world brought to now.
  void catchUp();
  void feedMotors(int64_t t_ns);
  void serveBoard(const std::string& path);

  class LockedBoard;

  // What the trace can see of a program it reaches only through its devices: nothing of its
  // own state. Its route begins where the launcher saw the prompt for its target.
  class UnseenProgram : public ProgramProbe {
   public:
    void watch(const RunStatus* status) { status_.store(status); }
    std::optional<ProgramPose> pose() const override;
    ProgramPlace place() const override;
    std::vector<MapEdge> walls() const override { return {}; }
    ProgramThresholds thresholds() const override { return {}; }

   private:
    std::atomic<const RunStatus*> status_{nullptr};
  };

  std::mutex mutex_;  // holds the world, the bus and the board still
  UnseenProgram probe_;
  std::unique_ptr<ProgramRun> run_;
  bool has_bus_ = false;
  std::map<int, I2cDevEmulator> i2c_;  // by descriptor
  LineRecordWriter record_;
  EdgeQueue edges_;
  EmulatedGpioChip gpio_;
  LineWaveform waveforms_[EmulatedGpioChip::kLines];
  std::unique_ptr<LockedBoard> locked_board_;
  std::unique_ptr<PtyServer> board_server_;
  std::atomic<bool> parked_{false};  // true once the last figures are out
  std::thread world_;
};

}  // namespace sim::hil
