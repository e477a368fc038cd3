#include "sim/launcher/goal_to_target.h"

namespace sim {

std::optional<TypedTarget> goalToTarget(const ProgramFrame& frame, Cell goal) {
  const MapCell m = frame.toMap(goal);
  if (m.x < 0 || m.y < 0 || m.x >= frame.mapWidth() || m.y >= frame.mapHeight()) {
    return std::nullopt;
  }
  return TypedTarget{m.x + 1, m.y + 1};
}

std::optional<Cell> targetToGoal(const ProgramFrame& frame, TypedTarget target) {
  const MapCell m{target.x - 1, target.y - 1};
  if (m.x < 0 || m.y < 0 || m.x >= frame.mapWidth() || m.y >= frame.mapHeight()) {
    return std::nullopt;
  }
  return frame.toTrue(m);
}

}  // namespace sim
