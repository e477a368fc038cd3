// Plane geometry for the body and the walls: millimetres, x east, y north, angles in radians
// counter-clockwise from east.
#pragma once

#include <cmath>
#include <optional>

namespace sim {

struct Vec2 {
  double x = 0.0;
  double y = 0.0;
  Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  Vec2 operator*(double k) const { return {x * k, y * k}; }
};

inline double dot(Vec2 a, Vec2 b) {
  return a.x * b.x + a.y * b.y;
}
inline Vec2 direction(double angle) {
  return {std::cos(angle), std::sin(angle)};
}

// An axis-aligned rectangle (a wall or a post).
struct Box {
  Vec2 min;
  Vec2 max;
};

// A rectangle turned by `angle` about its centre (the robot's footprint).
struct TurnedBox {
  Vec2 centre;
  double half_length = 0.0;  // along `angle`
  double half_width = 0.0;
  double angle = 0.0;
};

Box boundsOf(const TurnedBox& box);
bool boxesOverlap(const Box& a, const Box& b);

// True when the two overlap with some area (touching edges do not count).
bool overlaps(const TurnedBox& turned, const Box& box);

// The distance along a unit direction from `origin` to where the ray enters `box`; 0 when
// the origin is inside; nothing when the ray misses.
std::optional<double> rayEntry(Vec2 origin, Vec2 unit_direction, const Box& box);

}  // namespace sim
