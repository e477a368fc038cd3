// Encoder-counted turns, bounded in time so a stalled wheel cannot spin on.
#include "maze/maze_func_turn.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "maze/maze_func_halt.h"
#include "maze/maze_func_motion.h"
#include "maze/maze_func_spin.h"
#include "maze/maze_parameter.h"
#include "platform/clock.h"
#include "robot/robot.h"

namespace {

struct TurnCommand {
  int left, right, limit;
};

// The half turn needs 580 counts, not twice 250: each turn has counts the loop never sees.
bool turn_command(int turn, TurnCommand& command) {
  switch (turn) {
    case -1:
      command = {20, -18, 250};
      return true;
    case 1:
      command = {-20, 18, 250};
      return true;
    case 2:
      command = {20, -18, 580};
      return true;
    default:
      return false;
  }
}

// The turn as the fixed counts of the right wheel give it.
void counted_turn(int turn, const TurnCommand& command) {
  // From before the resets: with a board that answers garbage each command blocks for
  // minutes, the resets included, and the bound is the turn's in monotonic time.
  const int64_t start = clockMonotonicUs();
  ENCODERReset(1);
  ENCODERReset(2);
  int64_t count = 0;
  do {
    MOTORDriveRaw(1, command.left);
    MOTORDriveRaw(2, command.right);
    const int reading = ENCODERRead(2);
    // Widened first: the absolute value of the lowest int does not fit an int.
    count = std::llabs(static_cast<long long>(reading));
    if (count < command.limit && clockMonotonicUs() - start > TURN_limit_us)
      halt_run(EXIT_turn_stalled, "turn %d stalled: encoder 2 read %d of %d after %lld s", turn,
               reading, command.limit, static_cast<long long>(TURN_limit_us / 1000000));
  } while (count < command.limit);
  MOTORDriveRaw(1, 0);
  MOTORDriveRaw(2, 0);
}

}  // namespace

void BOTturn(int turn) {
  TurnCommand command{};
  if (!turn_command(turn, command)) {
    std::printf("errer\n");
    std::fflush(stdout);
  } else if (motion_settings() != nullptr) {
    spin_turn(turn == 2 ? -2 : turn, command.left, command.right);
  } else {
    counted_turn(turn, command);
  }
  err_sum = 0;
  err_old = 0;
  err = 0;
  err_diff = 0;
}
