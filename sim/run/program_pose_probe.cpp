// The documented exception to the one-way arrows: the only file of sim/ that includes
// headers of the program, the drive controller's (for its pose) and the maze solver's shared
// state (for its cell, heading, start cell, target, map and constants), so a trace can set
// the program's idea of where it is beside the truth. It only reads. The pose variables are
// the atomics the controller shares with its own control period; the maze solver's state
// belongs to the main flow, which is inside a platform call whenever the simulator runs, and
// no platform call is made while that state is half changed. The layout check
// (tests/layout/arrows.cmake) allows this file alone.
#include "sim/run/program_pose_probe.h"

#include "maze/maze_parameter.h"
#include "robot/8-vomega.h"

namespace sim {

namespace {

class LinkedProgram : public ProgramProbe {
 public:
  std::optional<ProgramPose> pose() const override {
    if (VWInitialised.load() == 0) return std::nullopt;
    return ProgramPose{rx.load(), ry.load(), rphi.load()};
  }

  ProgramPlace place() const override {
    // A valid target is 1 or more; the reader sets it only once it is valid.
    return ProgramPlace{rob_x, rob_y, reduce_dir(rob_dir), rob_x0, rob_y0, target_x != 0};
  }

  std::vector<MapEdge> walls() const override {
    std::vector<MapEdge> edges;
    for (size_t x = 0; x < wall.size(); ++x) {
      for (size_t y = 0; y < wall[x].size(); ++y) {
        // Only a flag of 1 is a wall, as the program's own drawing has it.
        if (wall[x][y][0] == 1) edges.push_back({static_cast<int>(x), static_cast<int>(y), false});
        if (wall[x][y][1] == 1) edges.push_back({static_cast<int>(x), static_cast<int>(y), true});
      }
    }
    return edges;
  }

  ProgramThresholds thresholds() const override {
    return ProgramThresholds{DIST_cell, DIST_wall_F, DIST_wall_RL, DIST_move};
  }
};

}  // namespace

const ProgramProbe& linkedProgram() {
  static const LinkedProgram program;
  return program;
}

}  // namespace sim
