#include "fakes/pwm_halt_recorder.h"

#include <unistd.h>

#include "platform/softPwm.h"

namespace fake {

namespace {

constinit PwmHaltRecorder recorder;  // no initialisation guard a handler could meet
constexpr int kMotorOutputs = 4;

void report(const char* line, size_t length) {
  if (const int fd = pwmHalts().report_fd.load(); fd >= 0) {
    const ssize_t ignored = write(fd, line, length);
    (void)ignored;
  }
}

}  // namespace

PwmHaltRecorder& pwmHalts() {
  return recorder;
}

}  // namespace fake

// Linked ahead of the simulator back-end, whose halt is then never pulled in (a second
// definition would fail the link, not pass silently).
int softPwmHaltAll() {
  ++fake::pwmHalts().halts;
  fake::report("halt\n", 5);
  return fake::kMotorOutputs;
}

void softPwmResumeAll() {
  ++fake::pwmHalts().resumes;
  fake::report("resume\n", 7);
}
