// The corrected drive's grid pose: its odometry from the counts, and what each kind of
// reading does to it, with the signs that a wrong one would turn into a drive off course.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "maze/maze_func_track.h"
#include "robot/robot.h"
#include "world_fixture.h"

namespace {

constexpr double kTick = maze_double::kTickMm;

class Track : public maze_test::WorldTest {
 protected:
  void SetUp() override { start(7); }
  void start(int io_version, const std::string& more_motion = "") {
    WorldTest::SetUp();
    maze_double::Options options;
    options.io_version = io_version;
    options.has_motion = true;
    options.motion = "pitch=347 front_centre=80 wall=12 side_ahead=30 " + more_motion;
    place("o---o\n|   |\no---o\n", 0, 0, 0, options);
    track_sync();
  }
  // Both wheels counted this far from the start, taken in a few millimetres at a time as
  // the drive reads them.
  void counts(double left_mm, double right_mm) {
    const int left = static_cast<int>(std::lround(left_mm / kTick));
    const int right = static_cast<int>(std::lround(right_mm / kTick));
    const int steps = std::max(1, std::max(std::abs(left - left_), std::abs(right - right_)) / 20);
    for (int i = 1; i <= steps; ++i) {
      maze_double::world().set_counts(left_ + (left - left_) * i / steps,
                                      right_ + (right - right_) * i / steps);
      track_sync();
    }
    left_ = left;
    right_ = right;
  }
  void reset_counts() {
    track_reset_encoders();
    left_ = right_ = 0;
  }
  void drive_to(double along_mm) { counts(along_mm, along_mm); }

 private:
  int left_ = 0, right_ = 0;
};

class TrackCourse : public Track, public ::testing::WithParamInterface<int> {};

TEST_P(TrackCourse, EqualCountsMoveAlongTheCourseItFaces) {
  const int course = GetParam();
  // Face the course first: a spin of that many quarters counter-clockwise.
  const double quarter_mm = 90.0 * M_PI / 4.0;
  counts(-quarter_mm * course, quarter_mm * course);
  reset_counts();
  track_set_course(course);
  drive_to(100.0);
  const TrackPose p = track_pose();
  EXPECT_NEAR(p.along_mm, 100.0, 0.5);
  EXPECT_NEAR(p.lateral_mm, 0.0, 0.5);
  EXPECT_NEAR(p.heading_deg, 0.0, 0.2);
}

INSTANTIATE_TEST_SUITE_P(Courses, TrackCourse, ::testing::Values(0, 1, 2, 3));

TEST_F(Track, RightWheelAheadTurnsCounterClockwise) {
  counts(-70.7, 70.7);  // a quarter of the 90 mm wheel base's circle
  EXPECT_NEAR(track_pose().heading_deg, 90.0, 0.2);
}

TEST_F(Track, CountsThatFallOnTheCounterBoardAreARestartAfterAReversal) {
  start(8);
  drive_to(200.0);
  // The counter board restarted both counts at a reversal; what they read is new travel.
  maze_double::world().set_counts(static_cast<int>(10 / kTick), static_cast<int>(10 / kTick));
  track_sync();
  EXPECT_NEAR(track_pose().along_mm, 210.0, 0.5);
}

TEST_F(Track, BoardCountsArePositionsThatMayGoBackAndWrap) {
  drive_to(200.0);
  drive_to(150.0);
  EXPECT_NEAR(track_pose().along_mm, 150.0, 0.5);
  maze_test::reset_maze_state();
  maze_double::world().set_counts(32700, 32700);
  track_sync();                                     // the tracker starts from these
  maze_double::world().set_counts(-32766, -32766);  // 70 counts on, across the 16-bit wrap
  track_sync();
  EXPECT_NEAR(track_pose().along_mm, 70 * kTick, 1e-6);
}

TEST_F(Track, AJumpOfTheCountsIsAFailedReadNotMotion) {
  drive_to(50.0);
  maze_double::world().set_counts(5000, 5000);
  track_sync();
  EXPECT_NEAR(track_pose().along_mm, 50.0, 0.5);
}

TEST_F(Track, ResetEncodersKeepsThePose) {
  drive_to(80.0);
  reset_counts();
  drive_to(20.0);
  EXPECT_NEAR(track_pose().along_mm, 100.0, 0.5);
}

TEST_F(Track, EnteringACellMovesTheOriginOnePitch) {
  drive_to(340.0);
  track_enter_cell(0);
  EXPECT_NEAR(track_pose().along_mm, -7.0, 0.5);
}

struct FrontCase {
  const char* name;
  double along;  // where the odometry puts the robot
  int reading;   // the front sensor
  int moves;     // the sign the correction takes, 0 none
};

class TrackFront : public Track, public ::testing::WithParamInterface<FrontCase> {};

TEST_P(TrackFront, PlacesTheRobotByTheWallAhead) {
  const FrontCase c = GetParam();
  drive_to(c.along);
  track_drive_begin();
  const double before = track_pose().along_mm;
  track_front_reading(track_snapshot(), c.reading);
  const double moved = track_pose().along_mm - before;
  if (c.moves == 0) {
    EXPECT_EQ(moved, 0.0);
  } else {
    EXPECT_GT(moved * c.moves, 1.0) << moved;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Readings, TrackFront,
    ::testing::Values(
        // A wall in this cell read 10 mm closer than the odometry says: 10 mm further along.
        FrontCase{"CloserThisCell", 0.0, 70, 1}, FrontCase{"FurtherThisCell", 0.0, 90, -1},
        // The wall one and two cells ahead count the same way.
        FrontCase{"CloserNextCell", 100.0, 80 + 347 - 100 - 8, 1},
        FrontCase{"FurtherTwoCellsOn", 100.0, 80 + 694 - 100 + 8, -1},
        FrontCase{"Failed", 0.0, -1, 0}, FrontCase{"BeyondFrontMax", 0.0, 1200, 0},
        // Half a cell off is not a wall the pose can be matched to.
        FrontCase{"FarOff", 0.0, 80 + 170, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct SideCase {
  const char* name;
  TrackSide side;
  int reading;
  int reads;  // how often it is read in a row
  int moves;  // sign of the change of the offset across (left positive), 0 none
};

class TrackSideWall : public Track, public ::testing::WithParamInterface<SideCase> {};

TEST_P(TrackSideWall, PlacesTheRobotAcrossTheCorridor) {
  const SideCase c = GetParam();
  drive_to(50.0);
  track_drive_begin();
  const double before = track_pose().lateral_mm;
  for (int i = 0; i < c.reads; ++i) track_side_reading(c.side, track_snapshot(), c.reading);
  const double moved = track_pose().lateral_mm - before;
  if (c.moves == 0) {
    EXPECT_EQ(moved, 0.0);
  } else {
    EXPECT_GT(moved * c.moves, 1.0) << moved;
  }
}

// A wall's reading counts once the next one shows the same wall; the drive's first, taken
// at rest, needs none before it, but one of a wall one cell over must stand between two.
INSTANTIATE_TEST_SUITE_P(
    Readings, TrackSideWall,
    ::testing::Values(SideCase{"LeftCloser", TrackSide::Left, 93, 2, 1},
                      SideCase{"LeftFurther", TrackSide::Left, 113, 2, -1},
                      SideCase{"RightCloser", TrackSide::Right, 77, 2, -1},
                      SideCase{"RightFurther", TrackSide::Right, 97, 2, 1},
                      SideCase{"OnlyOne", TrackSide::Left, 93, 1, 0},
                      // A wall one cell over reads a pitch further.
                      SideCase{"LeftOneOverCloser", TrackSide::Left, 440, 3, 1},
                      SideCase{"RightOneOverFurther", TrackSide::Right, 444, 3, 1},
                      SideCase{"OneOverFirstTwo", TrackSide::Left, 440, 2, 0},
                      SideCase{"LeftOpen", TrackSide::Left, 540, 3, 0},
                      SideCase{"RightFailed", TrackSide::Right, -1, 3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Where a side wall begins or ends, the ray sweeps over the post's edge during a reading and
// mixes the two distances: the reading looks like a wall 30 mm further than the robot's
// own. Neither the first reading of a wall nor its last may place the robot.
struct MixedCase {
  const char* name;
  int before, mixed, after;  // the readings up to 40 mm, at 44 mm, and from 48 mm on
};

class TrackMixedReading : public Track, public ::testing::WithParamInterface<MixedCase> {};

TEST_P(TrackMixedReading, AtAWallsEndDoesNotMoveTheRobotAcross) {
  const MixedCase c = GetParam();
  track_drive_begin();
  for (int mm = 0; mm <= 80; mm += 4) {
    drive_to(mm);
    const int reading = mm < 44 ? c.before : mm == 44 ? c.mixed : c.after;
    track_side_reading(TrackSide::Left, track_snapshot(), reading);
  }
  EXPECT_NEAR(track_pose().lateral_mm, 0.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Edges, TrackMixedReading,
                         ::testing::Values(MixedCase{"WallBegins", 600, 120, 103},
                                           MixedCase{"WallEnds", 103, 120, 600}),
                         [](const auto& info) { return std::string(info.param.name); });

// A reading is used only once the next one confirms it, by when the robot has moved on: it
// is held against where the pose puts the robot at its own time, not now.
TEST_F(Track, AReadingUsedLateIsHeldAgainstThePoseAtItsTime) {
  drive_to(50.0);
  track_drive_begin();
  track_side_reading(TrackSide::Left, track_snapshot(), 103);  // centred, as the pose says
  counts(140.0, 152.6);  // on by 96 mm, turning 8 degrees left: 7 mm left of the line
  const TrackPose before = track_pose();
  ASSERT_GT(before.lateral_mm, 5.0);
  track_side_reading(TrackSide::Left, track_snapshot(), 96);
  EXPECT_NEAR(track_pose().lateral_mm, before.lateral_mm, 0.3);
  EXPECT_NEAR(track_pose().heading_deg, before.heading_deg, 0.1);
}

// And what the other side's wall said in the meantime counts against it.
TEST_F(Track, AReadingUsedLateMeetsTheFixesTakenSince) {
  drive_to(50.0);
  track_drive_begin();
  track_side_reading(TrackSide::Left, track_snapshot(), 103);  // centred
  for (int i = 0; i < 2; ++i) track_side_reading(TrackSide::Right, track_snapshot(), 97);
  const double before = track_pose().lateral_mm;  // the right wall said 10 mm left
  ASSERT_GT(before, 2.0);
  track_side_reading(TrackSide::Left, track_snapshot(), 103);
  EXPECT_LT(track_pose().lateral_mm, before - 1.0);
}

// The same offset read off a wall one cell over moves the pose less: its ray is longer.
TEST_F(Track, AWallOneOverWeighsLessThanOneBeside) {
  // Each once: the one beside needs one more reading to confirm it, the one over two.
  const auto moved = [this](int reading, int reads) {
    start(7);
    drive_to(50.0);
    track_drive_begin();
    for (int i = 0; i < reads; ++i) track_side_reading(TrackSide::Left, track_snapshot(), reading);
    return track_pose().lateral_mm;
  };
  const double beside = moved(103 - 10, 2), one_over = moved(103 + 347 - 10, 3);
  EXPECT_GT(one_over, 1.0);
  EXPECT_LT(one_over, beside - 1.0);
}

// With no window for them, walls one cell over are not used, not even one read exactly
// where it stands.
TEST_F(Track, WallsOneOverNeedTheirWindow) {
  start(7, "far_window=0");
  drive_to(50.0);
  track_drive_begin();
  for (int reading : {93, 93}) track_side_reading(TrackSide::Left, track_snapshot(), reading);
  for (int i = 0; i < 10; ++i) track_side_reading(TrackSide::Left, track_snapshot(), 103 + 347);
  EXPECT_GT(track_pose().lateral_mm, 5.0);
}

// Once the walls have placed the robot, a reading far from what they said is not a wall
// (a wall across the way seen at a slant, say).
TEST_F(Track, AReadingFarFromAWellPlacedPoseIsNotAWall) {
  track_drive_begin();
  for (int mm = 0; mm < 60; mm += 10) {
    drive_to(mm);
    track_side_reading(TrackSide::Right, track_snapshot(), 87);
  }
  const double before = track_pose().lateral_mm;
  track_side_reading(TrackSide::Right, track_snapshot(), 140);
  EXPECT_EQ(track_pose().lateral_mm, before);
}

// The odometry says straight, but the left wall comes closer reading by reading: the robot
// is turned toward it, and the heading must say so, whichever way the course runs.
class TrackWallRun : public Track, public ::testing::WithParamInterface<int> {};

TEST_P(TrackWallRun, AWallThatComesCloserTurnsTheHeadingTowardIt) {
  const int course = GetParam();
  const double quarter_mm = 90.0 * M_PI / 4.0;
  counts(-quarter_mm * course, quarter_mm * course);
  reset_counts();
  track_set_course(course);
  track_drive_begin();
  const double slope = std::tan(3.0 * M_PI / 180.0);
  for (int mm = 0; mm <= 300; mm += 10) {
    drive_to(mm);
    track_side_reading(TrackSide::Left, track_snapshot(),
                       static_cast<int>(std::lround(103.0 - slope * mm)));
  }
  EXPECT_GT(track_pose().heading_deg, 1.5);
  EXPECT_GT(track_pose().lateral_mm, 8.0);
  // Nor does a wall beside say anything of how far the wheels truly go.
  EXPECT_NEAR(track_travel_scale(), 1.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Courses, TrackWallRun, ::testing::Values(0, 1, 2, 3));

TEST_F(Track, AWallThatFallsBehindOnTheRightTurnsTheHeadingAway) {
  track_drive_begin();
  const double slope = std::tan(3.0 * M_PI / 180.0);
  for (int mm = 0; mm <= 300; mm += 10) {
    drive_to(mm);
    track_side_reading(TrackSide::Right, track_snapshot(),
                       static_cast<int>(std::lround(87.0 + slope * mm)));
  }
  EXPECT_GT(track_pose().heading_deg, 1.5);
}

// A side changes between solid and open where the sensor, 30 mm ahead of the axle, passes
// a post's face, half a wall either side of the lattice line 173.5 mm ahead of the centre.
// Here the odometry sees the change with the sensor between 154 and 158 mm.
struct EdgeCase {
  const char* name;
  TrackSide side;
  int before, after;   // the readings up to 154 mm and at 158 mm
  double least, most;  // how far the pose moves on along the way
};

class TrackEdge : public Track, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(TrackEdge, PlacesTheRobotAlongTheWay) {
  const EdgeCase c = GetParam();
  track_drive_begin();
  for (int mm = 100; mm <= 124; mm += 4) {
    drive_to(mm);
    track_side_reading(c.side, track_snapshot(), c.before);
  }
  const double before = track_pose().along_mm;
  drive_to(128);
  track_side_reading(c.side, track_snapshot(), c.after);
  const double moved = track_pose().along_mm - before - 4.0;
  EXPECT_GT(moved, c.least);
  EXPECT_LT(moved, c.most);
}

INSTANTIATE_TEST_SUITE_P(
    Posts, TrackEdge,
    ::testing::Values(
        // The far face, 179.5 mm: the robot is about 23 mm further than the odometry says.
        EdgeCase{"WallEndsOnTheLeft", TrackSide::Left, 103, 600, 5.0, 25.0},
        // The near face, 167.5 mm: about 11 mm further.
        EdgeCase{"WallStartsOnTheRight", TrackSide::Right, 600, 87, 3.0, 15.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Along a long wall the odometry says straight while the wall shows the robot bending left
// by a degree a cell: out of the wall's sight the heading must go on bending by itself.
TEST_F(Track, ABendLearnedAlongAWallGoesOnWhereThereIsNone) {
  track_drive_begin();
  const double bend = 1.0 * M_PI / 180.0 / 347.0;  // radians per mm
  for (int mm = 0; mm <= 1040; mm += 10) {
    drive_to(mm);
    const double across = bend * mm * mm / 2.0;
    track_side_reading(TrackSide::Left, track_snapshot(),
                       static_cast<int>(std::lround(103.0 - across)));
  }
  const double before = track_pose().heading_deg;
  drive_to(1040 + 347);
  EXPECT_GT(track_pose().heading_deg - before, 0.5);
}

TEST_F(Track, WaitingForRestIsBoundedWhenAWheelKeepsCounting) {
  MOTORDriveRaw(1, 16);  // the double counts on at every read while both drive forward
  MOTORDriveRaw(2, 15);
  const int64_t before = maze_double::world().now_us();
  track_wait_rest();
  const int64_t waited = maze_double::world().now_us() - before;
  EXPECT_GE(waited, 2'000'000);
  EXPECT_LT(waited, 2'200'000);
}

TEST_F(Track, WaitingForRestEndsSoonOnceTheCountsStandStill) {
  const int64_t before = maze_double::world().now_us();
  track_wait_rest();
  // Two of the double's 100 ms control periods, and the poll that sees it.
  EXPECT_LT(maze_double::world().now_us() - before, 300'000);
}

// Tyres larger or smaller than those the encoder scale was measured on: the robot truly goes
// `scale` times what the counts say. A wall far ahead, read all the way, shows it.
struct ScaleCase {
  const char* name;
  double scale;         // true travel per counted millimetre
  const char* setting;  // more of the MOTION line
  double learned;       // what the tracker should learn
  double within;
};

class TrackScale : public Track, public ::testing::WithParamInterface<ScaleCase> {
 protected:
  // The wall five cells ahead, read every 10 mm of counted travel up to `counted_mm`.
  void read_wall_ahead(double scale, double counted_mm) {
    const double face = 80.0 + 5 * 347.0;
    for (int mm = 0; mm <= counted_mm; mm += 10) {
      drive_to(mm);
      track_front_reading(track_snapshot(), static_cast<int>(std::lround(face - scale * mm)));
    }
  }
};

TEST_P(TrackScale, IsLearnedFromTheWallAheadAndCarriedWhereThereIsNone) {
  const ScaleCase c = GetParam();
  start(7, std::string("front_max=3000 ") + c.setting);
  track_drive_begin();
  read_wall_ahead(c.scale, 1040.0);
  EXPECT_NEAR(track_travel_scale(), c.learned, c.within);
  EXPECT_NEAR(track_pose().along_mm, c.scale * 1040.0, 3.0);
  // A cell on with no reading at all goes as far as the scale says.
  const double before = track_pose().along_mm;
  drive_to(1040.0 + 347.0);
  EXPECT_NEAR(track_pose().along_mm - before, 347.0 * c.learned, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Tyres, TrackScale,
    ::testing::Values(ScaleCase{"Larger", 1.02, "", 1.02, 0.003},
                      ScaleCase{"Smaller", 0.98, "", 0.98, 0.003},
                      // With no spread allowed the counts are taken as they are.
                      ScaleCase{"NotLearned", 1.02, "scale_sd=0", 1.0, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrackScale, OneWildReadingDoesNotMoveIt) {
  start(7, "front_max=3000");
  track_drive_begin();
  read_wall_ahead(1.0, 700.0);
  const double learned = track_travel_scale();
  // A reading 150 mm short (a hand in front of the sensor) is not the wall.
  track_front_reading(track_snapshot(), static_cast<int>(80.0 + 5 * 347.0 - 700.0 - 150.0));
  EXPECT_EQ(track_travel_scale(), learned);
}

TEST_F(TrackScale, StaysWithinThreeSpreadsWhateverTheReadingsSay) {
  start(7, "front_max=3000 scale_sd=0.03");
  track_drive_begin();
  // A wall that keeps coming closer half as fast again as the counts go: no tyre does that.
  read_wall_ahead(1.5, 1040.0);
  EXPECT_LE(track_travel_scale(), 1.0 + 3 * 0.03 + 1e-9);
  EXPECT_GE(track_travel_scale(), 1.0 - 3 * 0.03 - 1e-9);
}

}  // namespace
