// The wall-following straight drive and its controller arithmetic.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "maze/maze_func_pid.h"
#include "world_fixture.h"

namespace {

using Strings = std::vector<std::string>;

const char* const corridor =
    "o---o\n"
    "|   |\n"
    "o   o\n"
    "|   |\n"
    "o   o\n"
    "|   |\n"
    "o---o\n";

class Pid : public maze_test::WorldTest {
 protected:
  maze_double::World& in_corridor(const maze_double::Options& options = {}) {
    return place(corridor, 0, 0, 0, options);
  }
  // The last two motor commands, right first as the step sends them.
  Strings last_commands() const {
    const Strings motors = calls_named({"MOTORDriveRaw"});
    return Strings(motors.end() - 2, motors.end());
  }
};

struct StepCase {
  int err;
  int correction;
  const char* right;
  const char* left;
};

class PidStep : public Pid, public ::testing::WithParamInterface<StepCase> {};

TEST_P(PidStep, FromClearedTermsGivesTheClampedCorrection) {
  const StepCase c = GetParam();
  in_corridor();
  err = c.err;
  PID_AL();
  EXPECT_EQ(Kpid_speed, c.correction);
  EXPECT_EQ(last_commands(), (Strings{c.right, c.left}));
  EXPECT_EQ(err_old, c.err);
  EXPECT_EQ(err_diff, c.err);
  EXPECT_EQ(err_sum, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, PidStep,
    ::testing::Values(StepCase{10, 2, "MOTORDriveRaw(2,17)", "MOTORDriveRaw(1,14)"},
                      StepCase{1, 1, "MOTORDriveRaw(2,16)", "MOTORDriveRaw(1,15)"},
                      StepCase{-1, -1, "MOTORDriveRaw(2,14)", "MOTORDriveRaw(1,17)"},
                      StepCase{0, 0, "MOTORDriveRaw(2,15)", "MOTORDriveRaw(1,16)"},
                      StepCase{-40, -2, "MOTORDriveRaw(2,13)", "MOTORDriveRaw(1,18)"}));

// Steps whose sum lies a hair below a whole number: each product rounded to single precision
// on its own, then summed, the correction truncates one lower than a fused multiply-add
// would give it.
struct RoundingCase {
  int err, err_old, err_sum_before;
  int correction;
  const char* right;
  const char* left;
};

class PidRounding : public Pid, public ::testing::WithParamInterface<RoundingCase> {};

TEST_P(PidRounding, EachProductIsRoundedBeforeTheSum) {
  const RoundingCase c = GetParam();
  in_corridor();
  err = c.err;
  err_old = c.err_old;
  err_sum = c.err_sum_before;
  PID_AL();
  EXPECT_EQ(Kpid_speed, c.correction);
  EXPECT_EQ(last_commands(), (Strings{c.right, c.left}));
}

INSTANTIATE_TEST_SUITE_P(
    NearWholeNumbers, PidRounding,
    ::testing::Values(
        // 41 x 0.22 + -5 x 0.004 - 8 = 0.999999
        RoundingCase{41, 49, -46, 0, "MOTORDriveRaw(2,15)", "MOTORDriveRaw(1,16)"},
        // 41 x 0.22 + -5 x 0.004 - 7 = 1.999999
        RoundingCase{41, 48, -46, 1, "MOTORDriveRaw(2,16)", "MOTORDriveRaw(1,15)"},
        // -41 x 0.22 + 5 x 0.004 + 7 = -1.999999
        RoundingCase{-41, -48, 46, -1, "MOTORDriveRaw(2,14)", "MOTORDriveRaw(1,17)"},
        // (-76 x 0.22 + -70 x 0.004) + 16 is -1 exactly in single precision; summed in any
        // other order, (-16.72 + 16) - 0.28 or -16.72 + (-0.28 + 16), it is -0.999999.
        RoundingCase{-76, -92, 6, -1, "MOTORDriveRaw(2,14)", "MOTORDriveRaw(1,17)"}));

// The sum term tips a correction over a whole number: 1 x 0.22 + 190 x 0.004 = 0.98 stays 0,
// and with the error sum clamped, 1 x 0.22 + 200 x 0.004 = 1.02 gives 1.
TEST_F(Pid, ErrorSumTipsTheCorrectionOverAWholeNumber) {
  struct Case {
    int err_sum_before, correction;
  };
  for (const Case c : {Case{189, 0}, Case{199, 1}, Case{260, 1}}) {
    in_corridor();
    err = err_old = 1;
    err_sum = c.err_sum_before;
    PID_AL();
    EXPECT_EQ(Kpid_speed, c.correction) << c.err_sum_before;
  }
}

TEST_F(Pid, SumTermAloneNeverChangesTheCommand) {
  in_corridor();
  err_sum = 199;
  err_old = 0;
  err = 0;
  PID_AL();  // 0.004 * 199 = 0.796, truncated to 0
  EXPECT_EQ(Kpid_speed, 0);
  EXPECT_EQ(err_sum, 199);
}

TEST_F(Pid, ErrorSumStaysWithinItsLimitWhateverTheCycles) {
  struct Case {
    int err, cycles, sum;
  };
  for (const Case c : {Case{150, 2, 200}, Case{-150, 4, -200}, Case{200, 1, 200},
                       Case{-60, 3, -180}, Case{30, 500, 200}}) {
    in_corridor();
    err_sum = err_old = 0;
    for (int i = 0; i < c.cycles; ++i) {
      err = c.err;
      PID_AL();
      EXPECT_LE(err_sum, eI_max);
      EXPECT_GE(err_sum, -eI_max);
    }
    EXPECT_EQ(err_sum, c.sum) << c.err << " x" << c.cycles;
  }
}

TEST_F(Pid, ClampsHoldTheirLimitsOnBothSides) {
  struct Case {
    int in, out;
  };
  for (const Case c :
       {Case{201, 200}, Case{200, 200}, Case{-200, -200}, Case{-999, -200}, Case{17, 17}}) {
    err_sum = c.in;
    eI_xianfu();
    EXPECT_EQ(err_sum, c.out);
  }
  for (const Case c : {Case{12, 2}, Case{2, 2}, Case{-2, -2}, Case{-7, -2}, Case{1, 1}}) {
    Kpid_speed = c.in;
    pid_speed_xianfu();
    EXPECT_EQ(Kpid_speed, c.out);
  }
}

struct WindowCase {
  int left_raw, right_raw;  // sensor readings: the left one carries its 16 mm offset
  int err;
  bool no_wall;
};

class PidWindow : public Pid, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(PidWindow, SideReadingsChooseTheErrorByTheFirstCaseThatApplies) {
  const WindowCase c = GetParam();
  auto& w = in_corridor();
  err_sum = 50;
  err_old = 7;
  // A front reading of 97 (95 after its offset) ends the drive after this one cycle.
  w.script_sensor(1, {97});
  w.script_sensor(2, {c.left_raw});
  w.script_sensor(3, {c.right_raw});
  PIDStraight();
  EXPECT_EQ(err, c.err);
  EXPECT_EQ(calls_named({"PSDGetRaw"}), (Strings{"PSDGetRaw(1)", "PSDGetRaw(2)", "PSDGetRaw(3)"}));
  if (c.no_wall) {
    // No wall in range: the terms start over and the base commands go out.
    EXPECT_EQ(err_sum, 0);
    EXPECT_EQ(last_commands(), (Strings{"MOTORDriveRaw(2,15)", "MOTORDriveRaw(1,16)"}));
  }
}

// The windows at their edges: both walls while each side lies in 21..124, then the left
// wall alone while it lies in 21..149, then the right wall alone in 21..149.
INSTANTIATE_TEST_SUITE_P(Windows, PidWindow,
                         ::testing::Values(WindowCase{76, 50, 10, false},     // both walls
                                           WindowCase{141, 60, 38, false},    // left 125: left
                                           WindowCase{166, 90, -3, false},    // left 150: right
                                           WindowCase{140, 124, 0, false},    // both at 124
                                           WindowCase{37, 21, 0, false},      // both at 21
                                           WindowCase{76, 124, -64, false},   // right 124: both
                                           WindowCase{76, 125, -27, false},   // right 125: left
                                           WindowCase{76, 21, 39, false},     // right 21: both
                                           WindowCase{76, 20, -27, false},    // right 20: left
                                           WindowCase{76, 10, -27, false},    // right 10: left
                                           WindowCase{36, 60, 27, false},     // left 20: right
                                           WindowCase{140, 300, 37, false},   // left 124: left
                                           WindowCase{165, 300, 62, false},   // left 149: left
                                           WindowCase{36, 300, 0, true},      // left 20: none
                                           WindowCase{37, 300, -66, false},   // left 21: left
                                           WindowCase{300, 21, 66, false},    // right 21: right
                                           WindowCase{300, 149, -62, false},  // right 149: right
                                           WindowCase{300, 150, 0, true},     // right 150: none
                                           WindowCase{300, 20, 0, true},      // right 20: none
                                           WindowCase{-1, -1, 0, true},       // failed reads
                                           WindowCase{1000, 1000, 0, true}));

TEST_F(Pid, StartsTheMotorsRightFirstAndReturnsWithThemRunning) {
  auto& w = in_corridor();
  PIDStraight();
  const Strings motors = calls_named({"MOTORDriveRaw", "VWGetPosition"});
  EXPECT_EQ(Strings(motors.begin(), motors.begin() + 3),
            (Strings{"VWGetPosition()", "MOTORDriveRaw(2,15)", "MOTORDriveRaw(1,16)"}));
  EXPECT_GT(w.left(), 0);
  EXPECT_GT(w.right(), 0);
}

TEST_F(Pid, FrontReadingEndsTheDriveAtNinetySevenButNotNinetyEight) {
  struct Case {
    std::vector<int> front;
    int cycles;
  };
  for (const Case& c : {Case{{97}, 1}, Case{{98, 98, 97}, 3}, Case{{96}, 1}}) {
    auto& w = in_corridor();
    w.script_sensor(1, c.front);
    PIDStraight();
    EXPECT_EQ(static_cast<int>(calls_named({"PSDGetRaw(1)"}).size()), c.cycles);
  }
}

TEST_F(Pid, FailedFrontReadingIsReadAgainBeforeItCountsAsAWall) {
  in_corridor();
  PIDStraight();
  const int full_cell = static_cast<int>(calls_named({"PSDGetRaw(1)"}).size());
  struct Case {
    std::vector<int> front;
    int reads;  // front readings taken in all
  };
  // Up to three more reads follow a -1 in the same cycle; four failures in a row end the
  // drive as a wall would, a good reading lets it go on to the full cell.
  for (const Case& c : {Case{{-1, -1, -1, -1}, 4}, Case{{-1, 500, 97}, 3},
                        Case{{-1, -1, -1, 97}, 4}, Case{{-1}, full_cell + 1}}) {
    auto& w = in_corridor();
    w.script_sensor(1, c.front);
    PIDStraight();
    EXPECT_EQ(static_cast<int>(calls_named({"PSDGetRaw(1)"}).size()), c.reads)
        << c.front.size() << " scripted";
  }
}

// A failed reading costs a sensor time-out. Before the drive has had a good front reading
// the rereads are made with the robot standing (the way ahead may be a wall a few
// centimetres off), and the next PID step drives it on; a hiccup after a good reading is
// read again on the move.
TEST_F(Pid, AFailedFirstFrontReadingStopsTheMotorsForItsRereads) {
  const Strings pid_step = {"MOTORDriveRaw(2,15)", "MOTORDriveRaw(1,16)"};
  const Strings stop = {"MOTORDriveRaw(1,0)", "MOTORDriveRaw(2,0)"};
  auto join = [](std::initializer_list<Strings> parts) {
    Strings all;
    for (const Strings& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const Strings read = {"PSDGetRaw(1)"};
  struct Case {
    std::vector<int> front;
    Strings calls;  // front readings and motor commands, the start's two first
  };
  for (const Case& c : {
           Case{{-1, -1, 500, 97},
                join({pid_step, read, stop, read, read, pid_step, read, pid_step})},
           Case{{500, -1, 500, 97},
                join({pid_step, read, pid_step, read, read, pid_step, read, pid_step})},
       }) {
    auto& w = in_corridor();
    w.script_sensor(1, c.front);
    PIDStraight();
    EXPECT_EQ(calls_named({"PSDGetRaw(1)", "MOTORDriveRaw"}), c.calls) << c.front[0];
  }
}

// A drive ended by a failed front reading leaves the robot where it was although its cell
// counts as entered; drive after drive of that must end the run, not wander on for ever.
TEST_F(Pid, FrontSensorThatNeverAnswersEndsTheRunAfterThreeBlindDrives) {
  const std::vector<int> blind(4, -1);
  auto blind_drives = [&](int drives) {
    for (int i = 0; i < drives; ++i) {
      auto& w = in_corridor();
      w.script_sensor(1, blind);
      PIDStraight();
    }
  };
  EXPECT_EXIT(blind_drives(3), ::testing::ExitedWithCode(EXIT_front_blind),
              "front sensor gives no readings: 3 drives in a row");

  // One answer between blind drives starts the count again.
  blind_drives(2);
  auto& w = in_corridor();
  w.script_sensor(1, {-1, 97});
  PIDStraight();
  blind_drives(2);
  SUCCEED();
}

// Poses at the ends of the int range: the distance of a jump from one end to the other
// does not fit an int, nor does its difference in x or y. The drive ends in that cycle.
TEST_F(Pid, WildPoseJumpEndsTheDriveInItsCycle) {
  constexpr int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  struct Case {
    std::array<int, 2> from, to;
  };
  for (const Case& c : {Case{{lo, 0}, {hi, 0}}, Case{{0, hi}, {0, lo}}, Case{{lo, lo}, {hi, hi}},
                        Case{{hi, lo}, {lo + 1, hi}}}) {
    maze_double::Options options;
    options.stall_drive = true;  // nothing but the jump moves the pose
    auto& w = in_corridor(options);
    w.script_poses({c.from, c.to});
    PIDStraight();
    EXPECT_EQ(calls_named({"PSDGetRaw(1)"}).size(), 1u) << c.from[0] << ' ' << c.from[1];
  }
}

void report_clock() {
  std::fprintf(stderr, "at %lld us\n", static_cast<long long>(maze_double::world().now_us()));
}

// Odometry that never advances: the drive gives up 120 s after it began, not before.
void drive_without_odometry() {
  std::atexit(report_clock);
  PIDStraight();
}

TEST_F(Pid, DriveWithoutOdometryGivesUpAfterTwoMinutes) {
  maze_double::Options options;
  options.stall_drive = true;
  in_corridor(options);
  EXPECT_EXIT(drive_without_odometry(), ::testing::ExitedWithCode(EXIT_drive_stalled),
              "straight drive stalled: 0 mm of 330 after 120 s\nat 120[0-9]{6} us\n");
}

TEST_F(Pid, EndsInTheFirstCycleWhoseDistanceReachesTheMoveLength) {
  struct Case {
    int step, x0, y0, cycles;
  };
  // 30 mm per pose read reaches 330 exactly in cycle 11; 33 reaches 330 in cycle 10.
  for (const Case c : {Case{30, 0, 0, 11}, Case{33, 0, 0, 10}, Case{29, -500, 1200, 12}}) {
    maze_double::Options options;
    options.drive_step = c.step;
    auto& w = in_corridor(options);
    w.set_pose(c.x0, c.y0);
    PIDStraight();
    EXPECT_EQ(static_cast<int>(calls_named({"PSDGetRaw(1)"}).size()), c.cycles) << c.step;
  }
}

}  // namespace
