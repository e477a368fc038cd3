/*
 * Tests overlap and ray hits by projecting shapes onto axes and comparing the resulting intervals.
 * The turned-box test rejects by world bounds first, then tries the box's own axes. No state is
 * kept, and each Box needs min no greater than max.
 */
#include "sim/core/geometry2d.h"

#include <algorithm>
#include <limits>

namespace sim {

Box boundsOf(const TurnedBox& box) {
  const Vec2 u = direction(box.angle);
  // Half sizes 50 and 30 give 50 by 30 at angle 0 and about 30 by 50 at a quarter turn.
  const double ex = std::abs(u.x) * box.half_length + std::abs(u.y) * box.half_width;
  const double ey = std::abs(u.y) * box.half_length + std::abs(u.x) * box.half_width;
  return {{box.centre.x - ex, box.centre.y - ey}, {box.centre.x + ex, box.centre.y + ey}};
}

bool boxesOverlap(const Box& a, const Box& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

bool overlaps(const TurnedBox& turned, const Box& box) {
  // Separating axes: the two world axes and the turned box's own two.
  if (!boxesOverlap(boundsOf(turned), box)) return false;
  const Vec2 u = direction(turned.angle);
  const Vec2 v{-u.y, u.x};
  const Vec2 box_centre = (box.min + box.max) * 0.5;
  const Vec2 box_half = (box.max - box.min) * 0.5;
  const Vec2 d = box_centre - turned.centre;
  auto separated = [&](Vec2 axis, double own_radius) {
    const double box_radius = std::abs(axis.x) * box_half.x + std::abs(axis.y) * box_half.y;
    return std::abs(dot(d, axis)) >= own_radius + box_radius;
  };
  return !separated(u, turned.half_length) && !separated(v, turned.half_width);
}

std::optional<double> rayEntry(Vec2 origin, Vec2 dir, const Box& box) {
  double t_near = -std::numeric_limits<double>::infinity();
  double t_far = std::numeric_limits<double>::infinity();
  const double o[2] = {origin.x, origin.y};
  const double d[2] = {dir.x, dir.y};
  const double lo[2] = {box.min.x, box.min.y};
  const double hi[2] = {box.max.x, box.max.y};
  for (int axis = 0; axis < 2; ++axis) {
    // A ray parallel to these two sides would divide by zero below; it misses unless it starts
    // between them.
    if (d[axis] == 0.0) {
      if (o[axis] < lo[axis] || o[axis] > hi[axis]) return std::nullopt;
      continue;
    }
    double t1 = (lo[axis] - o[axis]) / d[axis];
    double t2 = (hi[axis] - o[axis]) / d[axis];
    if (t1 > t2) std::swap(t1, t2);
    t_near = std::max(t_near, t1);
    t_far = std::min(t_far, t2);
  }
  if (t_far < t_near || t_far < 0.0) return std::nullopt;
  // From x = 15 along +x, a box spanning 10..20 gives t from -5 to 5, so the negative entry
  // becomes 0.
  return std::max(t_near, 0.0);
}

}  // namespace sim
