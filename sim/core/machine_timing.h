// What each seam call costs on the robot, in simulated nanoseconds. One place for the
// figures, with where each comes from.
#pragma once

#include <cstdint>

namespace sim {

struct MachineTiming {
  // Every seam call costs at least this, clock reads included (clock_gettime through the
  // vDSO on a Pi 3/4 takes some tens of ns), so a polling loop always moves time.
  int64_t min_call_ns = 50;

  // A sleep ends to its deadline, plus the wake-up latency of a thread without real-time
  // priority (tens of µs up to about 100 µs on a Pi).
  int64_t sleep_wake_latency_ns = 50'000;

  // One round of the busy-wait loop (OSWait(n) is n x 40000 rounds): about 6 cycles at
  // 1.5 GHz on the Pi 4's Cortex-A72. A figure of the robot's processor, so the simulated
  // robot takes it from its profile (processor.busy_round_ns, which says how it was found);
  // this default serves machines built without one. Control periods that fall inside a wait
  // are charged on the same timeline and stretch it by their bus time (a few per cent).
  double busy_round_ns = 4.0;

  // I2C at the Pi's default 100 kHz: 10 µs per SCL clock (9 per byte with its acknowledge,
  // one each for start, repeated start and stop), plus the system call, interrupt and
  // wake-up around each transfer (30-100 µs on a Pi 3/4). A PCF8574 byte is then 250 µs.
  int64_t i2c_scl_ns = 10'000;
  int64_t i2c_call_overhead_ns = 50'000;

  // A failed call that never reaches the bus (a bad handle): just the system call.
  int64_t syscall_ns = 2'000;

  // softPwmWrite is one store; softPwmCreate waits in 1 ms steps for its thread to start.
  int64_t pwm_write_ns = 200;
  int64_t pwm_create_ns = 1'000'000;
  int64_t gpio_setup_ns = 100'000;

  // A read, write or termios call on the serial line (the bytes' wire time is extra).
  int64_t serial_call_ns = 10'000;

  // Running a shell command to its end (popen to pclose): /bin/sh starts, runs the
  // usbSearch script and its listing of /dev/serial/by-id. An estimate for a Pi 3/4, where
  // starting a shell takes a few milliseconds; what matters is that it is not zero.
  int64_t process_run_ns = 8'000'000;
};

}  // namespace sim
