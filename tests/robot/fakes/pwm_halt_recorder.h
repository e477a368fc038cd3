// A recorder behind the safe stop's halt and resume of the PWM outputs, in place of the
// simulator back-end's, which does nothing (the simulated motors need no halt): how often
// each came, and a line for each on a descriptor the test reads while the process is
// stopped. Atomics only, as a signal handler needs.
#pragma once

#include <atomic>

namespace fake {

struct PwmHaltRecorder {
  std::atomic<int> halts{0};
  std::atomic<int> resumes{0};
  std::atomic<int> report_fd{-1};  // when set, each halt and resume writes a line to it
};

PwmHaltRecorder& pwmHalts();

}  // namespace fake
