/*
 * Checks ray distances, footprint hits and cell lookup of MazeGeometry against numbers worked out
 * by hand and against a brute-force search. The fixed cases build a small maze, wrap it in a
 * geometry with the shared pitch and wall thickness, and derive each expected value from those two
 * constants. The brute-force case instead reads a full-size maze and rebuilds every post and wall
 * as a box, so that it shares no cell-stepping with the call under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "sim/world/maze_files.h"
#include "sim/world/maze_geometry.h"

namespace sim {
namespace {

constexpr double kPitch = 300.0;
constexpr double kWall = 12.0;
constexpr double kPi = std::numbers::pi;

// 3 x 2 cells: a wall between (0, 0) and (1, 0); (2, 0) open to the north.
Maze sample() {
  // Only interior walls are set here, yet the cases below still expect rays and bodies to meet the
  // outer boundary.
  Maze maze(3, 2);
  maze.setWall({0, 0}, Side::East, true);
  maze.setWall({1, 0}, Side::North, true);
  return maze;
}

TEST(MazeGeometry, RaysMeetTheNearestWallFace) {
  const MazeGeometry g(sample(), kPitch, kWall);
  const Vec2 c00 = g.cellCentre({0, 0});
  const Vec2 c10 = g.cellCentre({1, 0});
  const Vec2 c20 = g.cellCentre({2, 0});
  // With these constants 300 - 12 = 288, halved to 144 mm. A ray that crosses one open edge first
  // travels a whole pitch more: 300 + 144 = 444.
  const double face = (kPitch - kWall) / 2;  // centre to a wall face of its own cell
  struct Ray {
    const char* name;
    Vec2 origin;
    double angle;
    double distance;
  };
  // The diagonal ray meets the post at (300, 300) on its south-west corner (294, 294), 144 mm away
  // on each axis. The last origin lies within the wall spanning x 294 to 306, so its distance is
  // 0.
  const Ray rays[] = {
      {"east to a wall", c00, 0.0, face},
      {"west to the boundary", c00, kPi, face},
      {"north through an open edge to the far wall", c00, kPi / 2, kPitch + face},
      {"east through an open edge", c10, 0.0, kPitch + face},
      {"north onto a wall", c10, kPi / 2, face},
      {"north out of the open cell", c20, kPi / 2, kPitch + face},
      {"off centre", c00 + Vec2{40, 10}, 0.0, face - 40},
      {"diagonal onto the corner post", c00, kPi / 4, face * std::sqrt(2.0)},
      {"inside a wall", Vec2{kPitch, 150}, 0.0, 0.0},
  };
  for (const Ray& r : rays) {
    EXPECT_NEAR(g.rayDistance(r.origin, r.angle), r.distance, 1e-9) << r.name;
  }
}

TEST(MazeGeometry, RayWalkAgreesWithTestingEveryWall) {
  // A 16 x 16 maze of the tests' own, rays from many points in many directions, against the
  // slow way.
  const Expected<Maze> read = readMazeFile(std::string(WORLD_DATA_DIR) + "/classic-16x16.txt");
  ASSERT_TRUE(read) << read.message();
  const Maze& maze = *read;
  const MazeGeometry g(maze, kPitch, kWall);
  for (int i = 0; i < 400; ++i) {
    // The wrap at 16 * 300 = 4800 keeps origins in the maze but not out of its walls: ray 0 starts
    // at (0, 0), inside the corner post.
    const Vec2 origin{std::fmod(i * 137.3, 16 * kPitch), std::fmod(i * 311.7, 16 * kPitch)};
    const double angle = i * 0.7;
    double best = MazeGeometry::kNothingMm;
    const Vec2 dir = direction(angle);
    // There are 17 grid lines for 16 cells, so index 16 has no cell of its own and its wall is
    // asked of cell 15 from the other side.
    for (int x = 0; x <= 16; ++x) {
      for (int y = 0; y <= 16; ++y) {
        auto consider = [&](const Box& b) {
          if (auto t = rayEntry(origin, dir, b)) best = std::min(best, *t);
        };
        const double h = kWall / 2;
        consider({{x * kPitch - h, y * kPitch - h}, {x * kPitch + h, y * kPitch + h}});
        if (x < 16 && (y == 0    ? maze.wall({x, 0}, Side::South)
                       : y == 16 ? maze.wall({x, 15}, Side::North)
                                 : maze.wall({x, y}, Side::South))) {
          consider({{x * kPitch - h, y * kPitch - h}, {(x + 1) * kPitch + h, y * kPitch + h}});
        }
        if (y < 16 && (x == 0    ? maze.wall({0, y}, Side::West)
                       : x == 16 ? maze.wall({15, y}, Side::East)
                                 : maze.wall({x, y}, Side::West))) {
          consider({{x * kPitch - h, y * kPitch - h}, {x * kPitch + h, (y + 1) * kPitch + h}});
        }
      }
    }
    ASSERT_NEAR(g.rayDistance(origin, angle), best, 1e-6) << "ray " << i;
  }
}

TEST(MazeGeometry, FootprintHitsWallsAndPostsButNotOpenEdges) {
  const MazeGeometry g(sample(), kPitch, kWall);
  // The sizes are half extents: at angle 0 the body reaches 80 mm ahead and 60 mm to each side.
  auto body = [](Vec2 centre, double angle) { return TurnedBox{centre, 80.0, 60.0, angle}; };
  const Vec2 c00 = g.cellCentre({0, 0});
  struct Case {
    const char* name;
    TurnedBox box;
    bool hits;
  };
  // The wall face is at x = 294. From c00 the two nose cases end at 150 + 63.5 + 80 = 293.5 and at
  // 294.5, half a millimetre either side of it. Turned by 45 degrees, a corner reaches (80 + 60) /
  // sqrt(2), about 99 mm, so from y = 90 it passes the boundary face at y = 6.
  const Case cases[] = {
      {"centred", body(c00, 0.3), false},
      {"nose at the east wall face", body(c00 + Vec2{kPitch / 2 - kWall / 2 - 80.5, 0}, 0), false},
      {"nose into the east wall", body(c00 + Vec2{kPitch / 2 - kWall / 2 - 79.5, 0}, 0), true},
      {"across the open north edge", body(c00 + Vec2{0, kPitch / 2}, kPi / 2), false},
      {"across the open edge, beside the post", body(Vec2{kPitch / 2 + 0, kPitch}, kPi / 2), false},
      {"turned into the boundary", body(c00 + Vec2{0, -60}, kPi / 4), true},
  };
  for (const Case& c : cases) EXPECT_EQ(g.hits(c.box), c.hits) << c.name;

  // The post in the middle of an open 2 x 2 maze stands alone.
  const MazeGeometry open(Maze(2, 2), kPitch, kWall);
  const double reach = kPitch - kWall / 2;  // the post's south-west corner, both ways
  // The front left corner lands on (295, 295), 1 mm inside the post on both axes; in the next case
  // it stops at (293, 293).
  EXPECT_TRUE(open.hits(body(Vec2{reach - 80 + 1, reach - 60 + 1}, 0)));
  EXPECT_FALSE(open.hits(body(Vec2{reach - 80 - 1, reach - 60 - 1}, 0)));
}

TEST(MazeGeometry, CellsAndCentres) {
  const MazeGeometry g(sample(), kPitch, kWall);
  EXPECT_EQ(g.cellAt({10, 10}), (Cell{0, 0}));
  EXPECT_EQ(g.cellAt({kPitch * 2.5, kPitch * 1.5}), (Cell{2, 1}));
  EXPECT_EQ(g.cellAt({-50, 9999}), (Cell{0, 1}));  // clamped into the maze
  EXPECT_DOUBLE_EQ(g.cellCentre({1, 1}).x, 1.5 * kPitch);
}

}  // namespace
}  // namespace sim
