// Cell moves with the corrected drive: the same turns and cells as the drive as specified,
// the same stop and settle around them, and the same ends when a wheel or a sensor fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "maze/maze_func_goto.h"
#include "maze/maze_func_pid.h"
#include "maze/maze_func_turn.h"
#include "world_fixture.h"

namespace {

using Strings = std::vector<std::string>;

maze_double::Options corrected() {
  maze_double::Options options;
  options.has_motion = true;
  options.motion = "pitch=330";
  options.grid_spin = true;
  return options;
}

class Corrected : public maze_test::WorldTest {
 protected:
  maze_double::World& centre(int heading, const maze_double::Options& options = corrected()) {
    return centre_of_3x3(heading, options);
  }
};

struct TurnCase {
  int heading, dir;
  const char* turn;  // the turn the robot makes, or nullptr for none
};

class CorrectedGoTo : public Corrected, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(CorrectedGoTo, TurnsTheShortWayAndDrivesOneCell) {
  const TurnCase c = GetParam();
  auto& w = centre(c.heading);
  go_to(c.dir);
  const int new_dir = ((c.dir % 4) + 4) % 4;
  Strings expected;
  if (c.turn != nullptr) expected.emplace_back(c.turn);
  expected.push_back("move " + std::to_string(new_dir));
  EXPECT_EQ(w.events(), expected);
  EXPECT_EQ(rob_dir, new_dir);
  EXPECT_EQ(rob_x, w.cell_x());
  EXPECT_EQ(rob_y, w.cell_y());
  EXPECT_EQ(w.left(), 0);
  EXPECT_EQ(w.right(), 0);
}

INSTANTIATE_TEST_SUITE_P(HeadingsAndTargets, CorrectedGoTo,
                         ::testing::Values(TurnCase{0, 0, nullptr}, TurnCase{0, 3, "turn -1"},
                                           TurnCase{0, 1, "turn 1"}, TurnCase{3, 0, "turn 1"},
                                           TurnCase{1, 3, "turn 2"}, TurnCase{0, 2, "turn 2"},
                                           TurnCase{2, -4, "turn 2"}));

TEST_F(Corrected, MovesInARowKeepTheirCellsAndTheCourse) {
  auto& w = place(maze_test::open_3x3, 0, 0, 0, corrected());
  maze_test::open_map(3, 3);
  for (int dir : {0, 0, 3, 3, 2, 1}) go_to(dir);
  EXPECT_EQ(w.events(), (Strings{"move 0", "move 0", "turn -1", "move 3", "move 3", "turn -1",
                                 "move 2", "turn -1", "move 1"}));
  EXPECT_EQ(w.collisions(), 0);
  EXPECT_EQ(rob_x, 1);
  EXPECT_EQ(rob_y, 1);
}

TEST_F(Corrected, EveryMoveStillEndsWithTheStopTheResetsAndTheSettle) {
  auto& w = centre(0);
  go_to(1);
  // What the corrected drive reads of the counts aside.
  Strings calls;
  for (const auto& call : w.calls())
    if (call.rfind("ENCODERRead", 0) != 0) calls.push_back(call);
  ASSERT_GE(calls.size(), 5u);
  const Strings stop(calls.end() - 5, calls.end());
  EXPECT_EQ(stop, (Strings{"MOTORDriveRaw(1,0)", "MOTORDriveRaw(2,0)", "ENCODERReset(1)",
                           "ENCODERReset(2)", "OSWait(800)"}));
  // The turn is wrapped in its pauses as ever.
  EXPECT_EQ(calls_named({"OSWait(2000)", "VWWait"}),
            (Strings{"OSWait(2000)", "OSWait(2000)", "VWWait()"}));
}

TEST_F(Corrected, TurnsSpinAtTheTurnCommandsAndClearThePid) {
  for (int code : {-1, 1, 2}) {
    maze_test::reset_maze_state();
    auto& w = centre(0);
    err = 5, err_old = 4, err_sum = 3, err_diff = 2;
    BOTturn(code);
    const Strings left = calls_named({"MOTORDriveRaw(1,"});
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(left.front(), code == 1 ? "MOTORDriveRaw(1,-20)" : "MOTORDriveRaw(1,20)") << code;
    EXPECT_EQ(left.back(), "MOTORDriveRaw(1,0)") << code;
    EXPECT_EQ(err + err_old + err_sum + err_diff, 0) << code;
    EXPECT_EQ(w.heading(), code == 2 ? 2 : (code + 4) % 4) << code;
  }
}

TEST_F(Corrected, UnknownTurnCodeStillPrintsErrerAndDoesNotMove) {
  auto& w = centre(0);
  testing::internal::CaptureStdout();
  BOTturn(3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "errer\n");
  EXPECT_TRUE(w.calls().empty());
}

TEST_F(Corrected, AStalledWheelEndsTheTurnWithItsStatus) {
  maze_double::Options options = corrected();
  options.stall_turn = true;
  centre(0, options);
  EXPECT_EXIT(BOTturn(-1), ::testing::ExitedWithCode(2), "turn -1 stalled: .* degrees to go");
}

TEST_F(Corrected, OdometryThatNeverAdvancesEndsTheDriveWithItsStatus) {
  maze_double::Options options = corrected();
  options.stall_drive = true;
  centre(0, options);
  EXPECT_EXIT(PIDStraight(), ::testing::ExitedWithCode(3), "straight drive stalled: 0 mm of 330");
}

TEST_F(Corrected, AFrontSensorThatNeverAnswersEndsTheRunAfterThreeDrives) {
  centre(0);
  maze_double::world().script_sensor(1, std::vector<int>(10000, -1));
  EXPECT_EXIT(
      {
        for (int dir : {0, 2, 0}) go_to(dir);
        std::exit(0);
      },
      ::testing::ExitedWithCode(4), "front sensor gives no readings: 3 drives in a row");
}

TEST_F(Corrected, OneFrontReadingInADriveStartsTheCountAfresh) {
  auto& w = centre(0);
  const std::vector<int> blind(10000, -1);
  std::vector<int> seeing = blind;
  seeing[0] = 1000;
  int dir = 0;
  for (const std::vector<int>* front :
       std::initializer_list<const std::vector<int>*>{&blind, &blind, &seeing, &blind, &blind}) {
    w.script_sensor(1, *front);
    go_to(dir);  // to and fro, a cell each way
    dir = 2 - dir;
  }
  SUCCEED();  // never three blind drives in a row: the run goes on
}

// Closer to one side wall than to the other, the drive steers back toward the middle.
struct SteerCase {
  const char* name;
  int left, right;  // the side readings; 103 and 87 when centred
  int sign;         // of the first correction: right wheel faster than its base is positive
};

class CorrectedSteer : public Corrected, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(CorrectedSteer, TowardTheMiddleOfTheCorridor) {
  const SteerCase c = GetParam();
  auto& w = centre(0);
  w.script_sensor(2, std::vector<int>(40, c.left));
  w.script_sensor(3, std::vector<int>(40, c.right));
  PIDStraight();
  // The right wheel's commands after the start, until the readings run out.
  int sum = 0, seen = 0;
  for (const auto& call : calls_named({"MOTORDriveRaw(2,"})) {
    const int value = std::stoi(call.substr(16));
    if (value == 0) continue;
    if (++seen > 1 && seen < 40) sum += value - 15;
  }
  EXPECT_GT(sum * c.sign, 0) << sum;
}

INSTANTIATE_TEST_SUITE_P(Offsets, CorrectedSteer,
                         ::testing::Values(SteerCase{"NearTheLeftWall", 83, 107, -1},
                                           SteerCase{"NearTheRightWall", 123, 67, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
