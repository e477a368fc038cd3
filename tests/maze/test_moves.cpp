// Cell moves and encoder-counted turns.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "maze/maze_func_goto.h"
#include "maze/maze_func_turn.h"
#include "world_fixture.h"

namespace {

using Strings = std::vector<std::string>;

class Moves : public maze_test::WorldTest {
 protected:
  // Each call places the robot anew and starts a fresh call log; the loops below rely on that when
  // they index calls() from the front.
  maze_double::World& centre(int heading, const maze_double::Options& options = {}) {
    return centre_of_3x3(heading, options);
  }
};

// dir is the argument as passed and may lie outside 0..3, while new_dir is the reduced heading
// expected in both rob_dir and the simulated world.
struct TurnCase {
  int heading, dir;
  const char* turn;  // the turn the robot makes, or nullptr for none
  int new_dir;
};

class GoTo : public Moves, public ::testing::WithParamInterface<TurnCase> {};

// The event list is compared whole, so an extra turn or a second move fails as well. The position
// is checked against the world's own cell, which catches a state that drifts from where the robot
// really drove.
TEST_P(GoTo, TurnsTheShortWayDrivesOneCellAndFollowsItInTheState) {
  const TurnCase c = GetParam();
  auto& w = centre(c.heading);
  go_to(c.dir);
  Strings expected;
  if (c.turn != nullptr) expected.emplace_back(c.turn);
  expected.push_back("move " + std::to_string(c.new_dir));
  EXPECT_EQ(w.events(), expected);
  EXPECT_EQ(rob_dir, c.new_dir);
  EXPECT_EQ(w.heading(), c.new_dir);
  EXPECT_EQ(rob_x, w.cell_x());
  EXPECT_EQ(rob_y, w.cell_y());
}

// The turn follows from (dir - heading) mod 4: 0 gives none, 1 gives turn 1, 2 gives turn 2 and 3
// gives turn -1. From heading 3 to 0 the difference is -3, which reduces to 1; a dir of 5 reduces
// to 1 and -4 to 0.
INSTANTIATE_TEST_SUITE_P(HeadingsAndTargets, GoTo,
                         ::testing::Values(TurnCase{0, 0, nullptr, 0}, TurnCase{0, 3, "turn -1", 3},
                                           TurnCase{0, 1, "turn 1", 1}, TurnCase{3, 0, "turn 1", 0},
                                           TurnCase{1, 3, "turn 2", 3}, TurnCase{3, 1, "turn 2", 1},
                                           TurnCase{0, 2, "turn 2", 2}, TurnCase{2, 0, "turn 2", 0},
                                           TurnCase{0, -1, "turn -1", 3},
                                           TurnCase{0, 5, "turn 1", 1},
                                           TurnCase{2, -4, "turn 2", 0}));

// The filter also names VWWait and every OSWait, so the exact list proves that none of the turn's
// pauses is made. Of the motor commands it keeps just the stops.
TEST_F(Moves, StraightAheadMakesNoTurnNorPauseButStillStopsAndSettles) {
  centre(0);
  go_to(0);
  const Strings calls =
      calls_named({"OSWait", "VWWait", "ENCODERReset", "MOTORDriveRaw(1,0)", "MOTORDriveRaw(2,0)"});
  EXPECT_EQ(calls, (Strings{"MOTORDriveRaw(1,0)", "MOTORDriveRaw(2,0)", "ENCODERReset(1)",
                            "ENCODERReset(2)", "OSWait(800)"}));
  EXPECT_EQ(maze_double::world().calls().back(), "OSWait(800)");
}

// The pauses enclose BOTturn's resets and stop, and VWWait comes before the drive reads its
// starting pose. Only the first eight matching calls are compared; the rest belong to the drive.
TEST_F(Moves, TurnIsWrappedInPausesAndAWaitBeforeTheDrive) {
  centre(0);
  go_to(1);
  const Strings calls = calls_named({"OSWait", "VWWait", "ENCODERReset", "MOTORDriveRaw(1,0)",
                                     "MOTORDriveRaw(2,0)", "VWGetPosition"});
  // The turn's own stop, then the drive's first pose read.
  EXPECT_EQ(Strings(calls.begin(), calls.begin() + 8),
            (Strings{"OSWait(2000)", "ENCODERReset(1)", "ENCODERReset(2)", "MOTORDriveRaw(1,0)",
                     "MOTORDriveRaw(2,0)", "OSWait(2000)", "VWWait()", "VWGetPosition()"}));
}

struct NeighborCase {
  int dir, x, y;  // the result from (5, 5)
};

class Neighbors : public ::testing::TestWithParam<NeighborCase> {};

// Both coordinates start at 0, and a 5 in the table means that the function for that axis must
// write nothing. For direction 0, yneighbor stores 6 in rob_y while xneighbor leaves rob_x at 0,
// not at 5.
TEST_P(Neighbors, StepOnlyAlongTheirOwnAxis) {
  const NeighborCase c = GetParam();
  rob_x = rob_y = 0;
  xneighbor(5, c.dir);
  yneighbor(5, c.dir);
  EXPECT_EQ(rob_x, c.x == 5 ? 0 : c.x);
  EXPECT_EQ(rob_y, c.y == 5 ? 0 : c.y);
}

INSTANTIATE_TEST_SUITE_P(Directions, Neighbors,
                         ::testing::Values(NeighborCase{0, 5, 6}, NeighborCase{1, 4, 5},
                                           NeighborCase{2, 5, 4}, NeighborCase{3, 6, 5},
                                           NeighborCase{-1, 6, 5}, NeighborCase{4, 5, 6},
                                           NeighborCase{7, 6, 5}));

struct CountCase {
  int turn, step, polls;  // polls of encoder 2 until the count is reached
};

class TurnCount : public Moves, public ::testing::WithParamInterface<CountCase> {};

// The count grows by step at each poll, so a quarter turn of 250 takes 25 polls of 10, the last
// landing exactly on the limit.
TEST_P(TurnCount, StopsAtTheFirstReadingAtOrPastTheLimitAndClearsThePid) {
  const CountCase c = GetParam();
  maze_double::Options options;
  options.turn_step = c.step;
  auto& w = centre(0, options);
  // Non-zero terms of one sign, so that the zero sum at the end can come only from clearing.
  err = 5, err_old = 4, err_sum = 3, err_diff = 2;
  BOTturn(c.turn);
  EXPECT_EQ(static_cast<int>(calls_named({"ENCODERRead"}).size()), c.polls);
  const auto& calls = w.calls();
  ASSERT_GE(calls.size(), 2u);
  // The turn must return with both wheels stopped, left first, and with no call after that.
  EXPECT_EQ(calls[calls.size() - 2], "MOTORDriveRaw(1,0)");
  EXPECT_EQ(calls.back(), "MOTORDriveRaw(2,0)");
  EXPECT_EQ(calls[0], "ENCODERReset(1)");
  EXPECT_EQ(calls[1], "ENCODERReset(2)");
  // Commands resent on every poll.
  const Strings left = calls_named({"MOTORDriveRaw(1,"});
  // One left command for each poll, plus the closing stop.
  EXPECT_EQ(static_cast<int>(left.size()), c.polls + 1);
  EXPECT_EQ(err + err_old + err_sum + err_diff, 0);
}

// For the half turn, 58 polls of 10 and 83 of 7 place the limit in 575..580: 57 polls reach 570
// and 82 reach 574, both still short.
INSTANTIATE_TEST_SUITE_P(Limits, TurnCount,
                         ::testing::Values(CountCase{-1, 10, 25}, CountCase{1, 10, 25},
                                           CountCase{-1, 7, 36},  // 245, then 252 overshoots
                                           CountCase{2, 10, 58}, CountCase{2, 7, 83}));

// The left wheel turns faster than the right at the turn duties (20 against 18), and its
// count runs ahead: the turn ends on the right wheel's count, whichever wheel is ahead.
TEST_F(Moves, TurnCountsTheRightWheelOnly) {
  struct Case {
    int turn, left_step;
    const char* event;
  };
  // At 30 a poll the left count passes 250 on the ninth poll; a turn ended by it would stop before
  // the right wheel had finished and the expected event would not appear.
  for (const Case c : {Case{-1, 30, "turn -1"}, Case{1, 30, "turn 1"}, Case{2, 30, "turn 2"},
                       Case{-1, 3, "turn -1"}}) {
    maze_double::Options options;
    options.left_turn_step = c.left_step;
    auto& w = centre(0, options);
    BOTturn(c.turn);
    EXPECT_EQ(w.events(), (Strings{c.event})) << c.turn << ' ' << c.left_step;
  }
}

// A reading of the lowest int has no int absolute value; it counts as far past the limit.
TEST_F(Moves, ReadingOfTheLowestIntEndsTheTurn) {
  maze_double::Options options;
  options.stall_turn = true;
  // Its magnitude is one more than the largest int, so plain negation would overflow; the single
  // ENCODERRead shows the reading ended the turn at once.
  options.stalled_reading = std::numeric_limits<int>::min();
  auto& w = centre(0, options);
  BOTturn(-1);
  EXPECT_EQ(calls_named({"ENCODERRead"}).size(), 1u);
  EXPECT_EQ(w.calls().back(), "MOTORDriveRaw(2,0)");
}

// Writes to stderr because that is the stream EXPECT_EXIT matches against.
void report_polls() {
  size_t polls = 0;
  for (const std::string& call : maze_double::world().calls())
    polls += call.rfind("ENCODERRead", 0) == 0;
  std::fprintf(stderr, "polls %zu\n", polls);
}

// Resets that block (a board that answers garbage takes minutes a command) count toward the
// turn's bound: the turn gives up at its first look at the clock, not 10 s after them.
void turn_after_slow_resets() {
  // BOTturn ends the process here and never returns, so the count has to be printed by an exit
  // handler. It is registered inside the death-test statement, which keeps it out of the parent
  // process.
  std::atexit(report_polls);
  BOTturn(-1);
}

TEST_F(Moves, TheTurnBoundCountsTheResets) {
  maze_double::Options options;
  options.stall_turn = true;
  // Two resets of 6 s make 12 s, already past the 10 s bound at the first poll. A clock started
  // after the resets would allow many more polls than the one expected.
  options.reset_us = 6'000'000;
  centre(0, options);
  EXPECT_EXIT(turn_after_slow_resets(), ::testing::ExitedWithCode(EXIT_turn_stalled),
              "turn -1 stalled: encoder 2 read 0 of 250 after 10 s\npolls 1\n");
}

TEST_F(Moves, TurnCommandsSpinTheWheelsOppositeWays) {
  struct Case {
    int turn;
    const char* left;
    const char* right;
  };
  // The half turn uses the same wheel directions as turn -1 and differs from it only in the count
  // it runs to.
  for (const Case c : {Case{-1, "MOTORDriveRaw(1,20)", "MOTORDriveRaw(2,-18)"},
                       Case{1, "MOTORDriveRaw(1,-20)", "MOTORDriveRaw(2,18)"},
                       Case{2, "MOTORDriveRaw(1,20)", "MOTORDriveRaw(2,-18)"}}) {
    auto& w = centre(0);
    BOTturn(c.turn);
    // Calls 0 and 1 are the encoder resets, so the first drive commands sit at 2 and 3.
    EXPECT_EQ(w.calls()[2], c.left) << c.turn;
    EXPECT_EQ(w.calls()[3], c.right) << c.turn;
  }
}

TEST_F(Moves, UnknownTurnCodePrintsErrerAndOnlyClearsThePid) {
  // 0 is an unknown code here too: going straight on is go_to's case, made without a turn. For
  // these codes not even the encoders are reset, yet the controller terms are still cleared.
  for (int code : {0, 3, -2}) {
    auto& w = centre(0);
    err = err_old = err_sum = err_diff = 9;
    testing::internal::CaptureStdout();
    BOTturn(code);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "errer\n") << code;
    EXPECT_TRUE(w.calls().empty()) << code;
    EXPECT_EQ(err + err_old + err_sum + err_diff, 0) << code;
  }
}

}  // namespace
