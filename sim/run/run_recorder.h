// What the trace records of a run: the whole state every sample period, and the events as
// they happen. Motions, sensor samples, collisions and settles come from the hardware
// (through the physics tap); the program's cell, heading, target and recorded walls from
// the program probe. It only looks: nothing it does changes the run.
//
// Moves: a move opens at the first motor command after a stop and closes when the program's
// cell or heading changes (its own bookkeeping after the settle); inside it, turns (the
// wheels driven against each other) and straight drives (the same way) each have a start
// and an end. Phases: the first exploration from the start; the second from its first
// reading at rest in the program's start cell after the robot has moved; the route once the
// program has taken its target.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "sim/run/fault_spec.h"
#include "sim/run/physics_tap.h"
#include "sim/run/program_pose_probe.h"
#include "sim/run/trace_writer.h"
#include "sim/world/robot_world.h"

namespace sim {

class RunRecorder : public HardwareListener {
 public:
  static constexpr int64_t kSamplePeriodNs = 10'000'000;

  struct Setup {
    Cell start;
    Side heading = Side::North;
    int64_t sample_every_ns = kSamplePeriodNs;  // a multiple of the sample period
    std::string start_detail;                   // the start row's words about the run
    // False when the probe cannot see the program's place (the robot binary on emulated
    // devices): the second exploration then begins at the first reading at rest in the true
    // start cell after the robot has moved.
    bool program_seen = true;
  };
  // What a sensor gave at its last ranging; nothing before the first.
  using Readings = std::function<std::optional<int>(RangeSensor)>;

  // The rows go to `trace`; without one, only the phases are followed.
  RunRecorder(const RobotWorld& world, const ProgramProbe& program, Readings readings,
              std::unique_ptr<TraceWriter> trace, Setup setup);

  // The start row, at the run's first instant.
  void start(int64_t t_ns);
  // One sample period.
  void sample(int64_t t_ns);
  void faultChanged(const Fault& fault, bool ended, int64_t t_ns);
  void signalRaised(int signal_number, int64_t t_ns);
  // The program's place and walls for the last time: its state may be gone after this (at
  // the process's very end), so its walls are not read again.
  void lastLookAtProgram(int64_t t_ns);
  // The end row, all flushed; `why` says how the run ended. Nothing is written after it.
  void finish(int64_t t_ns, const std::string& why);
  // False once a row could not be written.
  bool ok() const { return !trace_ || trace_->ok(); }

  // Told once, at the program's first motor command or sensor reading: a call from the
  // program's own main, since it reaches no hardware before.
  void onProgramHeard(std::function<void()> observer) { on_heard_ = std::move(observer); }

  // Told as each phase after the first begins.
  void onPhase(std::function<void(RunPhase, int64_t t_ns)> observer) {
    on_phase_ = std::move(observer);
  }

  // HardwareListener
  void motorsCommanded(int64_t t_ns, int left, int right) override;
  void rangeSampled(int64_t t_ns, RangeSensor sensor) override;
  void stepped(int64_t t_ns, const Pose& before) override;

 private:
  enum class Motion { Rest, OneWheel, Turning, Driving };
  // An edge of the true lattice: the south (west false) or west side of a cell.
  using EdgeKey = std::tuple<int, int, bool>;

  TraceRow row(int64_t t_ns, TraceEvent event) const;
  void write(const TraceRow& r);
  // Notes a change of the program's cell or heading (a move's end) and its target.
  void lookAtProgram(int64_t t_ns);
  void lookAtWalls(int64_t t_ns);
  void setPhase(int64_t t_ns, RunPhase phase);
  void beginMotion(int64_t t_ns, Motion m);
  void endMotion(int64_t t_ns);

  Cell trueCell(int map_x, int map_y, const ProgramPlace& place) const;
  Side trueSide(int map_heading) const;

  const RobotWorld& world_;
  const ProgramProbe& program_;
  Readings readings_;
  std::unique_ptr<TraceWriter> trace_;
  Setup setup_;

  bool finished_ = false;     // nothing more is looked at or written
  bool walls_final_ = false;  // the program's walls are not read again
  RunPhase phase_ = RunPhase::Explore1;
  std::function<void(RunPhase, int64_t)> on_phase_;
  std::function<void()> on_heard_;
  void heard();
  ProgramPlace place_;
  Cell program_cell_;
  Side program_heading_;
  std::set<EdgeKey> walls_;

  Motion motion_ = Motion::Rest;
  bool moved_ = false;
  bool move_open_ = false;
  int64_t motion_encoders_[2] = {0, 0};
  Pose motion_pose_;
  std::optional<ProgramPose> motion_odometry_;

  size_t collisions_seen_ = 0;
  int settles_seen_ = 0;
  Pose last_step_from_;  // where the step before the last one began
  int64_t last_step_ns_ = 0;
  int64_t last_step_length_ns_ = 0;
};

}  // namespace sim
