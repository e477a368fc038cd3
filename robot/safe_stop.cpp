// The safe stop. The handler only notes the signal (and writes one fixed line, and halts
// the PWM outputs, which a handler may do); stopping the motors through the layer needs the
// serial line or the PWM writes, which only the main flow may touch, so the main flow does
// it at its next check.
//
// How long from the signal to the stop, at worst: the maze solver calls a checked operation
// every few milliseconds while the robot moves. Between two checks it can be inside
//   - one OSWait, a busy wait of fixed length (OSWait(2000), the longest, is about 0.3 s);
//   - one 100 ms step of VWWait's polling, which checks between steps;
//   - one IO-board exchange: a live board answers at once; a silent one costs a 0.5 s
//     serial time-out per read, and once a stop is on its way the ready probe gives up
//     after 3 tries (2 reads each) and a reply start after 2 reads.
// The stop itself is two drive commands, each one probe: with a silent board about 3 s each.
// So a working robot stops within about 0.3 s, and a silent board delays it by under 10 s.
#include "robot/safe_stop.h"

#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"

// Module state, owned by the main flow.
int SAFEInitialised = 0;

namespace {

std::atomic<bool> motors_driven{false};
bool signal_stop_running = false;  // main flow only
// Registered by the main flow at the layers' set-up; read by the stop on its way out.
std::atomic<SAFEHook> manoeuvre_end{nullptr};
std::atomic<SAFEHook> motor_stop{nullptr};

// Every other way out: exit at the end of main, after a move gave up, on an error.
void stopAtExit() {
  // Inside the control period the main flow may be mid-exchange; there is no safe stop.
  if (clockInTick()) return;
  SAFEExiting = 1;
  SAFEStopMotors();
}

}  // namespace

int SAFEInit() {
  if (SAFEInitialised != 0) return 0;
  SAFEInitialised = 1;
  SAFEInstallHandlers();
  std::atexit(stopAtExit);
  return 0;
}

void SAFECheck() {
  if (SAFEInitialised == 0) SAFEInit();
  const int sig = SAFESignal.load();
  if (sig == 0 || signal_stop_running || SAFEExiting.load() != 0) return;
  // Inside the control period or under the hold the stop would cut into another exchange;
  // the next check from the plain main flow takes it.
  if (clockInTick() || clockTickHeld()) return;
  signal_stop_running = true;
  SAFEStopMotors();
  std::exit(128 + sig);
}

void SAFENoteDriven() {
  motors_driven = true;
}

void SAFESetManoeuvreEnd(SAFEHook end) {
  manoeuvre_end = end;
}

void SAFESetMotorStop(SAFEHook stop) {
  motor_stop = stop;
}

int SAFEStopMotors() {
  if (!motors_driven.load()) return 0;
  const SAFEHook end = manoeuvre_end.load();
  if (end != nullptr) end();
  // Only the motor layer notes a drive, and it registers its stop before the first one.
  const SAFEHook stop = motor_stop.load();
  if (stop != nullptr && stop() != 0) {
    std::fputs("safe stop: the IO board did not take the stop command\n", stderr);
    return 1;
  }
  motors_driven = false;
  return 0;
}
