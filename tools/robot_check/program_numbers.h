// The control program's fixed numbers that a robot's figures must suit. The program holds
// them (maze/maze_parameter.h, the turn table of maze/maze_func_turn.cpp); the check cannot
// include the maze solver, so they stand here again, and a test holds the two together.
#pragma once

#include <cstdint>

namespace robot_check {

inline constexpr int kMoveMm = 330;       // odometry that ends a straight drive
inline constexpr int kRightWallMm = 87;   // the side distance held along a single wall
inline constexpr int kLeftOffsetMm = 16;  // taken off the left reading before it is used
inline constexpr int kFrontStopMm = 97;   // a front reading at or below this ends a drive
inline constexpr int kStraightLeft = 16;  // straight-drive duties, left and right motor
inline constexpr int kStraightRight = 15;
inline constexpr int kQuarterTurnCounts = 250;  // right-wheel counts of a quarter turn
inline constexpr int kHalfTurnCounts = 580;     // and of a half turn
inline constexpr int kTurnLeftDuty = 20;        // a turn drives the wheels opposite ways
inline constexpr int kTurnRightDuty = 18;
inline constexpr int64_t kTurnLimitUs = 10'000'000;

inline constexpr int kLeftWallMm = kRightWallMm + kLeftOffsetMm;

}  // namespace robot_check
