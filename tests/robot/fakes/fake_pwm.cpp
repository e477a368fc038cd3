/*
 * Keeps what the PWM calls were told in one shared recorder. Set-up, creation and writes change it
 * under the mutex, while the halt and resume pair takes no lock, since a signal handler could
 * interrupt the thread that holds it.
 */
#include "fake_pwm.h"

#include <unistd.h>

#include <algorithm>

#include "platform/softPwm.h"
#include "platform/wiringPi.h"

namespace fake {

Pwm& pwm() {
  static Pwm& p = *new Pwm;  // never destroyed: the layer's exit hook may still use it
  return p;
}

}  // namespace fake

int wiringPiSetup() {
  std::lock_guard lock(fake::pwm().mutex);
  ++fake::pwm().setups;
  return 0;
}

int softPwmCreate(int pin, int initial, int range) {
  std::lock_guard lock(fake::pwm().mutex);
  const std::vector<int>& refused = fake::pwm().refused;
  if (std::find(refused.begin(), refused.end(), pin) != refused.end()) return -1;
  fake::pwm().created.push_back(pin);
  ++fake::pwm().outputs;
  if (pin >= 0 && pin < 8) fake::pwm().duty[pin] = std::clamp(initial, 0, range);
  return 0;
}

void softPwmWrite(int pin, int value) {
  std::lock_guard lock(fake::pwm().mutex);
  const int clamped = std::clamp(value, 0, 100);
  // Logged after clamping, so a write of 150 shows as 100; pins outside 0..7 are logged but have
  // no duty.
  fake::pwm().writes.push_back({pin, clamped});
  if (pin >= 0 && pin < 8) fake::pwm().duty[pin] = clamped;
}

namespace {

void report(const char* line, size_t length) {
  if (const int fd = fake::pwm().report_fd.load(); fd >= 0) {
    // Plain write may be called from a signal handler, where stdio may not.
    const ssize_t ignored = write(fd, line, length);
    (void)ignored;
  }
}

}  // namespace

int softPwmHaltAll() {
  ++fake::pwm().halts;
  report("halt\n", 5);
  return fake::pwm().outputs.load();
}

void softPwmResumeAll() {
  ++fake::pwm().resumes;
  report("resume\n", 7);
}
