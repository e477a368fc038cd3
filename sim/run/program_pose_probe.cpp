// The documented exception to the one-way arrows: the only file of sim/ that includes a
// header of the program (the drive controller's, for its pose variables), so a trace can
// set the program's idea of where it is beside the truth. The variables are the atomics
// the controller shares with its own control period, so reading them here is as safe as
// the program's own reads. The layout check (tests/layout/arrows.cmake) allows this file
// alone.
#include "sim/run/program_pose_probe.h"

#include "robot/8-vomega.h"

namespace sim {

std::optional<ProgramPose> programPose() {
  if (VWInitialised.load() == 0) return std::nullopt;
  return ProgramPose{rx.load(), ry.load(), rphi.load()};
}

}  // namespace sim
