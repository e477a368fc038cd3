// Simulator back-end of the safe stop's PWM halt: nothing to do. Simulated time stands
// still while the process is stopped, and the simulated motors end with the process; a
// signal handler must not touch the machine, which it may have interrupted mid-update.
#include "platform/softPwm.h"

int softPwmHaltAll() {
  return 0;
}

void softPwmResumeAll() {}
