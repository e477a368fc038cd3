// The simulated process's descriptor numbers: I2C handles and serial ports come from one
// counter, as they would from one kernel, so no two open things share a number.
#pragma once

namespace sim {

class FileDescriptors {
 public:
  int allocate() { return next_++; }

 private:
  int next_ = 3;  // after standard input, output and error
};

}  // namespace sim
