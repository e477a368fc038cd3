// The run-status block: a small fixed-layout record in a file of the kit directory that the
// launcher and the simulated machine both map. The machine writes it as the run goes on;
// the launcher reads it for its watchdog, the goal conversion and the summary. Every field
// is a lock-free atomic, since two processes touch it without any lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "sim/core/expected.h"
#include "sim/world/maze.h"

namespace sim {

inline constexpr const char* kStatusEnvVar = "MAZE_SIM_STATUS";

// Why the simulated machine cut the run short.
enum class AbortCode : uint32_t { None = 0, SimTimeCap = 1, InternalFault = 2 };

struct RunStatus {
  static constexpr uint32_t kMagic = 0x4d535453;  // "STSM"
  static constexpr uint32_t kLayoutVersion = 4;
  static constexpr int kBitmapSide = Maze::kMaxSide;
  static constexpr int kBitmapWords = kBitmapSide * kBitmapSide / 32;

  std::atomic<uint32_t> magic;
  std::atomic<uint32_t> layout_version;
  std::atomic<uint64_t> sim_time_ns;
  std::atomic<uint32_t> moves;       // straight runs between stops
  std::atomic<uint32_t> collisions;  // contacts begun
  std::atomic<int32_t> final_x;      // the true cell holding the body's centre
  std::atomic<int32_t> final_y;
  std::atomic<int32_t> motor_left;  // the last motor commands, percent
  std::atomic<int32_t> motor_right;
  std::atomic<uint32_t> abort_code;             // an AbortCode
  std::atomic<uint32_t> finished;               // 1 once the machine has written its last figures
  std::atomic<uint32_t> trace_lost;             // 1 when the trace could not be written in full
  std::atomic<uint32_t> visited[kBitmapWords];  // bit of cell (x, y) at x * kBitmapSide + y
  // Simulated time the second exploration and the route began at; 0 until they begin (the
  // first exploration begins at 0, and nothing else can).
  std::atomic<uint64_t> explore2_from_ns;
  std::atomic<uint64_t> route_from_ns;
  // 1 once the launcher has seen the program's prompt for its target: where the machine
  // cannot see the program's own state (the robot binary on emulated devices), the route
  // begins there.
  std::atomic<uint32_t> prompt_seen;
  // The first contacts: when, and where the body's centre was (true frame, millimetres).
  static constexpr int kContactsKept = 32;
  struct Contact {
    std::atomic<uint64_t> t_ns;
    std::atomic<int32_t> x_mm, y_mm, cell_x, cell_y;
  };
  Contact contacts[kContactsKept];

  void markVisited(Cell c);
  bool isVisited(Cell c) const;
  int visitedCount() const;
  double simSeconds() const { return static_cast<double>(sim_time_ns.load()) * 1e-9; }
};

static_assert(std::atomic<uint64_t>::is_always_lock_free &&
                  std::atomic<uint32_t>::is_always_lock_free,
              "the status block is shared between processes and needs lock-free atomics");

// One mapping of the status file; unmapped when destroyed.
class RunStatusMap {
 public:
  // Launcher side: creates the file, maps it and sets every field to its start value.
  static Expected<RunStatusMap> create(const std::string& path, Cell start);
  // Machine side: maps a file the launcher created.
  static Expected<RunStatusMap> open(const std::string& path);
  // Machine side: maps the file named by MAZE_SIM_STATUS.
  static Expected<RunStatusMap> openFromEnvironment();

  RunStatusMap(RunStatusMap&& other) noexcept;
  RunStatusMap& operator=(RunStatusMap&& other) noexcept;
  RunStatusMap(const RunStatusMap&) = delete;
  RunStatusMap& operator=(const RunStatusMap&) = delete;
  ~RunStatusMap();

  RunStatus& status() { return *status_; }
  const RunStatus& status() const { return *status_; }

 private:
  explicit RunStatusMap(RunStatus* status) : status_(status) {}
  RunStatus* status_;
};

}  // namespace sim
