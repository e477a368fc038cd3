// Simulator back-end of the GPIO set-up and the software PWM: duties go to the machine's
// PWM pins, which drive the simulated motors.
#include <cstdio>

#include "platform/softPwm.h"
#include "platform/wiringPi.h"
#include "sim/devices/machine.h"

int wiringPiSetup() {
  sim::Machine& m = sim::machine();
  if (!m.pwm().isSetUp()) {
    m.clock().charge(m.timing().gpio_setup_ns);
    m.pwm().setUp();
  } else {
    m.clock().charge(m.timing().min_call_ns);
  }
  return 0;
}

int softPwmCreate(int pin, int initial, int range) {
  sim::Machine& m = sim::machine();
  if (!m.pwm().isSetUp()) {
    // The library would end the process here; we refuse the output instead.
    std::fprintf(stderr, "softPwmCreate: pin %d: wiringPiSetup has not been called\n", pin);
    m.clock().charge(m.timing().min_call_ns);
    return -1;
  }
  int result = m.pwm().create(pin, initial, range, m.clock().now());
  m.clock().charge(result == 0 ? m.timing().pwm_create_ns : m.timing().min_call_ns);
  return result;
}

void softPwmWrite(int pin, int value) {
  sim::Machine& m = sim::machine();
  if (m.pwm().write(pin, value, m.clock().now())) {
    m.clock().charge(m.timing().pwm_write_ns);
  } else {
    m.clock().chargeIdle(m.timing().pwm_write_ns);
  }
}
