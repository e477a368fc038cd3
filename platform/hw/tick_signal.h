// SIGALRM carries the 1 ms tick. Only the timer thread takes it; every other thread of
// ours keeps it blocked, so sleeps, terminal reads and I2C waits there are never cut short
// and no tick work ever runs on them.
#pragma once

namespace hw {

// Blocks SIGALRM in the calling thread; threads it creates afterwards inherit the block.
void blockTickSignal();

// True when SIGALRM is blocked in the calling thread.
bool tickSignalBlocked();

}  // namespace hw
