// The simulated machine behind the wiringPi calls of a test that runs real threads (the
// robot back-end's tick thread beside the main flow): the machine is one-threaded, so each
// call takes one lock around its visit, as the kernel serialises a bus. Time in the machine
// moves only by what the calls charge; the tick is the robot back-end's own.
#pragma once

#include <atomic>
#include <mutex>

namespace fake {

// Held around every visit to the machine; a test's own thread takes it too.
std::mutex& machineLock();

// Each expander or register transfer first takes this long, outside the lock, as a slow
// bus would.
extern std::atomic<int> transfer_delay_us;

}  // namespace fake
