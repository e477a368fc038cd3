/*
 * Converts cells to typed coordinates and back, shifting by one between the frame's 0-based map
 * and the 1-based target and refusing whatever falls outside the map.
 */
#include "sim/launcher/goal_to_target.h"

#include <cstdint>

namespace sim {

std::optional<TypedTarget> goalToTarget(const ProgramFrame& frame, Cell goal) {
  const MapCell m = frame.toMap(goal);
  if (m.x < 0 || m.y < 0 || m.x >= frame.mapWidth() || m.y >= frame.mapHeight()) {
    return std::nullopt;
  }
  // The map's cell (0,0) is typed as 1,1.
  return TypedTarget{m.x + 1, m.y + 1};
}

std::optional<Cell> targetToGoal(const ProgramFrame& frame, TypedTarget target) {
  // In 64 bits: anything may be typed, the extremes of int included.
  const int64_t x = int64_t{target.x} - 1;
  const int64_t y = int64_t{target.y} - 1;
  if (x < 0 || y < 0 || x >= frame.mapWidth() || y >= frame.mapHeight()) return std::nullopt;
  return frame.toTrue(MapCell{static_cast<int>(x), static_cast<int>(y)});
}

}  // namespace sim
