#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "sim/world/builtin_profiles.h"
#include "sim/world/maze_files.h"
#include "sim/world/robot_choice.h"
#include "sim/world/robot_world.h"

namespace sim {
namespace {

constexpr int64_t kMs = 1'000'000;
constexpr double kPi = std::numbers::pi;

void drive(RobotWorld& world, int left, int right) {
  world.setMotorDuty(Wheel::Left, left > 0 ? left : 0, left < 0 ? -left : 0);
  world.setMotorDuty(Wheel::Right, right > 0 ? right : 0, right < 0 ? -right : 0);
}

void runFor(RobotWorld& world, int64_t ns) {
  world.advanceTo(world.timeNs() + ns);
}

double degrees(double rad) {
  return rad * 180 / kPi;
}

struct NamedRobot {
  std::string name;
  RobotProfile profile;
};

// Every shipped profile.
std::vector<NamedRobot> shippedRobots() {
  std::vector<NamedRobot> robots;
  for (const BuiltinProfile& b : builtinProfiles()) {
    robots.push_back({std::string(b.name), builtinRobot(std::string(b.name))});
  }
  return robots;
}

// The direct-wired robot at 10 Hz, ideal; and the same chassis with the realistic spread and
// noise, never settling.
RobotProfile idealRobot() {
  return builtinRobot("ideal-io8");
}
RobotProfile noisyRobot() {
  RobotProfile robot = idealRobot();
  robot.settle = Settle::Never;
  robot.noise = builtinRobot("realistic-io8").noise;
  return robot;
}

TEST(RobotWorld, ReadingsInACellCentreAreWhatTheProgramExpects) {
  // 3 x 3 maze; the middle cell has walls east and south, open north and west.
  Maze maze(3, 3);
  maze.setWall({1, 1}, Side::East, true);
  maze.setWall({1, 1}, Side::South, true);
  for (const NamedRobot& robot : shippedRobots()) {
    SCOPED_TRACE(robot.name);
    // Facing east: wall ahead and to the right, open to the left and behind.
    RobotWorld east(maze, robot.profile, {{1, 1}, Side::East}, 1);
    EXPECT_NEAR(east.rangeMm(RangeSensor::Right), 87.0, 1e-9);
    EXPECT_GT(east.rangeMm(RangeSensor::Left), 240.0);
    EXPECT_GT(east.rangeMm(RangeSensor::Back), 240.0);
    const double front = east.rangeMm(RangeSensor::Front);
    EXPECT_LT(front, 97.0);  // a wall ahead: the stop reading comes before the centre
    EXPECT_GT(front, 60.0);
    // Facing north: wall behind and to the right... and the left reading carries its 16 mm.
    RobotWorld west(maze, robot.profile, {{1, 1}, Side::West}, 1);
    EXPECT_NEAR(west.rangeMm(RangeSensor::Left), 103.0, 1e-9);
    EXPECT_GT(west.rangeMm(RangeSensor::Front), 240.0);
    EXPECT_GT(west.rangeMm(RangeSensor::Right), 240.0);
    EXPECT_LT(west.rangeMm(RangeSensor::Back), 240.0);
  }
}

TEST(RobotWorld, SensorsAndBodyFitTheCell) {
  for (const NamedRobot& robot : shippedRobots()) {
    SCOPED_TRACE(robot.name);
    const RobotParams& p = robot.profile.params;
    const double face = (p.cell_pitch_mm - p.wall_thickness_mm) / 2;
    const double corner =
        std::hypot(std::max(p.footprint.front_mm, p.footprint.back_mm), p.footprint.half_width_mm);
    EXPECT_LT(corner, face - 20) << "the body must spin freely in a cell";
    for (const SensorMount& s : p.sensors) {
      EXPECT_LE(s.forward_mm, p.footprint.front_mm);
      EXPECT_GE(s.forward_mm, -p.footprint.back_mm);
      EXPECT_LE(std::abs(s.left_mm), p.footprint.half_width_mm);
    }
  }
}

TEST(RobotWorld, IdealBodySettlesOnTheGridOnceItRests) {
  RobotWorld world(Maze(3, 3), idealRobot(), {{1, 1}, Side::North}, 1);
  // A spin that stops well short of a quarter turn, then a short drive off centre.
  drive(world, 20, -18);
  runFor(world, 500 * kMs);
  drive(world, 0, 0);
  runFor(world, 5 * kMs);
  EXPECT_FALSE(world.atRest());
  const double turned = degrees(world.pose().heading_rad);
  EXPECT_GT(turned, 10.0);
  EXPECT_LT(turned, 80.0);
  runFor(world, 1000 * kMs);
  EXPECT_TRUE(world.atRest());
  EXPECT_NEAR(degrees(world.pose().heading_rad), 0.0, 1e-9);  // east, the nearest quarter
  EXPECT_DOUBLE_EQ(world.pose().x_mm, world.geometry().cellCentre({1, 1}).x);
  EXPECT_EQ(world.settles(), 1);

  drive(world, 16, 15);
  runFor(world, 1200 * kMs);
  drive(world, 0, 0);
  runFor(world, 1000 * kMs);
  EXPECT_EQ(world.settles(), 2);
  EXPECT_EQ(world.cell(), (Cell{1, 1}));  // not half a cell yet: back to this centre
  EXPECT_DOUBLE_EQ(world.pose().x_mm, world.geometry().cellCentre({1, 1}).x);
}

// The program's pause between two moves can be shorter than the coast: the ideal body must
// settle before the next drive, or the coast's millimetres pile up along a corridor.
TEST(RobotWorld, IdealBodyDrivenAgainWhileItCoastsSettlesFirst) {
  RobotWorld world(Maze(1, 4), idealRobot(), {{0, 0}, Side::North}, 1);
  const double centre_y = world.geometry().cellCentre({0, 1}).y;
  drive(world, 16, 15);
  runFor(world, 3900 * kMs);  // about one pitch at 90 mm/s
  drive(world, 0, 0);
  runFor(world, 100 * kMs);
  ASSERT_FALSE(world.atRest());
  EXPECT_EQ(world.settles(), 0);
  // One motor driven is enough: the body settles before it takes the duty.
  world.setMotorDuty(Wheel::Right, 15, 0);
  EXPECT_EQ(world.settles(), 1);
  EXPECT_EQ(world.cell(), (Cell{0, 1}));
  EXPECT_DOUBLE_EQ(world.pose().y_mm, centre_y);
  EXPECT_TRUE(world.atRest()) << "the coast ends where it settles";
  world.setMotorDuty(Wheel::Left, 16, 0);
  EXPECT_EQ(world.settles(), 1) << "under way: nothing more to settle";
  runFor(world, 100 * kMs);
  EXPECT_GT(world.pose().y_mm, centre_y) << "the next move starts from the centre";
  // Equal duties on both inputs net to nothing: no new drive.
  drive(world, 0, 0);
  runFor(world, 50 * kMs);
  world.setMotorDuty(Wheel::Left, 30, 30);
  EXPECT_EQ(world.settles(), 1);
}

TEST(RobotWorld, RealisticBodyDoesNotSettle) {
  RobotWorld world(Maze(3, 3), noisyRobot(), {{1, 1}, Side::North}, 1);
  drive(world, 20, -18);
  runFor(world, 500 * kMs);
  drive(world, 0, 0);
  runFor(world, 1000 * kMs);
  EXPECT_TRUE(world.atRest());
  EXPECT_EQ(world.settles(), 0);
  EXPECT_GT(std::abs(degrees(world.pose().heading_rad) - 90.0), 5.0);
}

TEST(RobotWorld, CollisionStopsTheBodyAndCountsEachContactOnce) {
  RobotWorld world(Maze(1, 2), idealRobot(), {{0, 0}, Side::North}, 1);
  // The left motor is the weaker: 49 and 45 run straight.
  drive(world, 49, 45);
  runFor(world, 10'000 * kMs);
  ASSERT_EQ(world.collisions().size(), 1u);
  const Collision& hit = world.collisions()[0];
  EXPECT_EQ(hit.cell, (Cell{0, 1}));
  EXPECT_GT(hit.t_ns, 0);
  EXPECT_LT(hit.t_ns, 10'000 * kMs);
  EXPECT_TRUE(world.inContact());
  // The nose is at the north wall's face, not in it.
  const RobotParams p = idealRobot().params;
  const double wall_face = 2 * p.cell_pitch_mm - p.wall_thickness_mm / 2;
  EXPECT_LT(world.pose().y_mm + p.footprint.front_mm, wall_face);
  EXPECT_GT(world.pose().y_mm + p.footprint.front_mm, wall_face - 2.0);
  const uint64_t stalled = world.pulseTotal(Wheel::Left);
  runFor(world, 1000 * kMs);
  EXPECT_EQ(world.pulseTotal(Wheel::Left), stalled) << "a held wheel counts nothing";

  drive(world, -30, -30);
  runFor(world, 1500 * kMs);
  EXPECT_FALSE(world.inContact());
  drive(world, 49, 45);
  runFor(world, 3000 * kMs);
  EXPECT_EQ(world.collisions().size(), 2u);
}

TEST(RobotWorld, NoDriveEverCarriesTheBodyThroughAWall) {
  // Random duties on the noisy profile in a roomy maze with a few walls: the body bumps
  // into walls, but its centre only ever crosses open edges.
  Maze maze(4, 4);
  maze.setWall({1, 1}, Side::East, true);
  maze.setWall({1, 1}, Side::North, true);
  maze.setWall({2, 2}, Side::West, true);
  maze.setWall({2, 0}, Side::North, true);
  maze.setWall({0, 2}, Side::East, true);
  for (uint64_t seed : {1u, 2u, 3u}) {
    RobotWorld world(maze, noisyRobot(), {{1, 1}, Side::North}, seed);
    RandomStream random(seed, Stream::TestScript);
    Cell cell = world.cell();
    for (int k = 0; k < 6000; ++k) {
      if (k % 50 == 0) {
        // Mostly ahead at mixed speeds, sometimes any way at all.
        const bool ahead = random.below(10) < 7;
        const int lo = ahead ? 20 : -100;
        const auto span = static_cast<uint32_t>(100 - lo + 1);
        drive(world, lo + static_cast<int>(random.below(span)),
              lo + static_cast<int>(random.below(span)));
      }
      runFor(world, 10 * kMs);
      const Cell now = world.cell();
      if (now != cell) {
        bool crossed_open = false;
        for (Side s : {Side::North, Side::East, Side::South, Side::West}) {
          crossed_open |= neighbour(cell, s) == now && !maze.wall(cell, s);
        }
        ASSERT_TRUE(crossed_open) << "seed " << seed << " from " << cell.x << "," << cell.y
                                  << " to " << now.x << "," << now.y;
        cell = now;
      }
    }
    EXPECT_GT(world.collisions().size(), 0u) << "the drive should have bumped something";
    EXPECT_GT(world.cellsEntered().size(), 1u);
  }
}

TEST(RobotWorld, SameSeedSameRunOtherSeedOtherRun) {
  auto run = [](uint64_t seed) {
    RobotWorld world(Maze(4, 4), noisyRobot(), {{0, 0}, Side::North}, seed);
    drive(world, 16, 15);
    runFor(world, 3000 * kMs);
    drive(world, 20, -18);
    runFor(world, 700 * kMs);
    drive(world, 0, 0);
    runFor(world, 500 * kMs);
    return world.pose();
  };
  const Pose a = run(5), b = run(5), c = run(6);
  EXPECT_EQ(a.x_mm, b.x_mm);
  EXPECT_EQ(a.y_mm, b.y_mm);
  EXPECT_EQ(a.heading_rad, b.heading_rad);
  EXPECT_NE(a.heading_rad, c.heading_rad);
}

TEST(RobotWorld, EncodersCountEveryPulseAndTheSignedPosition) {
  RobotWorld world(Maze(1, 3), idealRobot(), {{0, 1}, Side::North}, 1);
  drive(world, 16, 15);
  runFor(world, 2000 * kMs);
  drive(world, 0, 0);
  runFor(world, 1000 * kMs);
  const int64_t forward = world.pulsePosition(Wheel::Right);
  EXPECT_GT(forward, 100);
  EXPECT_EQ(world.pulseTotal(Wheel::Right), static_cast<uint64_t>(forward));
  drive(world, -16, -15);
  runFor(world, 2000 * kMs);
  drive(world, 0, 0);
  runFor(world, 1000 * kMs);
  const int64_t back = world.pulsePosition(Wheel::Right);
  EXPECT_LT(back, forward / 4);
  EXPECT_EQ(world.pulseTotal(Wheel::Right), static_cast<uint64_t>(forward + (forward - back)));
  // Pulses per millimetre as calibrated: the body's travel, within a pulse.
  EXPECT_NEAR(forward / idealRobot().params.pulses_per_mm,
              world.moves().at(0).to.y_mm - world.moves().at(0).from.y_mm, 0.5);
}

// A tyre larger than the one the encoder scale was measured on carries its wheel that much
// further per pulse: the body turns by the ground travels, which the counts do not show.
TEST(RobotWorld, ATyresScaleCarriesItsWheelFurtherThanItsCounts) {
  struct Case {
    double left, right;  // the tyres' scales
  };
  for (const Case c : {Case{1.0, 1.0}, Case{1.02, 1.0}, Case{1.0, 0.97}}) {
    SCOPED_TRACE(testing::Message() << c.left << " " << c.right);
    RobotProfile robot = idealRobot();
    robot.settle = Settle::Never;
    robot.params.tyre_scale = {c.left, c.right};
    RobotWorld world(Maze(1, 3), robot, {{0, 0}, Side::North}, 1);
    drive(world, 16, 15);
    runFor(world, 2000 * kMs);
    drive(world, 0, 0);
    runFor(world, 1000 * kMs);
    const double per_pulse = 1.0 / robot.params.pulses_per_mm;
    const double left = world.pulsePosition(Wheel::Left) * per_pulse * c.left;
    const double right = world.pulsePosition(Wheel::Right) * per_pulse * c.right;
    const double turned = world.pose().heading_rad - kPi / 2;
    EXPECT_NEAR(turned, (right - left) / robot.params.wheel_base_mm, 0.002);
  }
}

TEST(RobotWorld, CountsStraightRunsAndTheCellsEntered) {
  RobotWorld world(Maze(1, 4), idealRobot(), {{0, 0}, Side::North}, 1);
  // Right motor first, as the program does; then the left: one straight run.
  world.setMotorDuty(Wheel::Right, 15, 0);
  world.setMotorDuty(Wheel::Left, 16, 0);
  runFor(world, 4200 * kMs);
  drive(world, 0, 0);
  runFor(world, 1000 * kMs);
  // A turn on the spot is not a move; neither is a pause.
  drive(world, 20, -18);
  runFor(world, 800 * kMs);
  drive(world, 0, 0);
  runFor(world, 1000 * kMs);
  ASSERT_EQ(world.moves().size(), 1u);
  const Move& m = world.moves()[0];
  EXPECT_GT(m.path_mm, 250.0);
  EXPECT_GT(m.stop_ns, m.start_ns);
  EXPECT_GT(m.to.y_mm, m.from.y_mm + 250.0);
  EXPECT_EQ(world.cellsEntered(), (std::vector<Cell>{{0, 0}, {0, 1}}));
}

TEST(RobotWorld, TimeRunsOneWay) {
  RobotWorld world(Maze(2, 2), idealRobot(), {{0, 0}, Side::North}, 1);
  drive(world, 30, 30);
  world.advanceTo(500 * kMs);
  const Pose p = world.pose();
  world.advanceTo(100 * kMs);  // ignored
  EXPECT_EQ(world.timeNs(), 500 * kMs);
  EXPECT_EQ(world.pose().y_mm, p.y_mm);
  // Duties beyond 0..100 are clamped, not wrapped.
  world.setMotorDuty(Wheel::Left, 250, -7);
  EXPECT_EQ(world.netDuty(Wheel::Left), 100);
}

}  // namespace
}  // namespace sim
