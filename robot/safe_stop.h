// The safe stop: whatever ends the program (a stop signal, the end of main, an exit after a
// move gave up), both motors are stopped before the process goes.
//
// SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE only note the signal and halt the PWM outputs
// (robot/safe_stop_signal.cpp has every handler); the main flow acts on it at its next
// device operation, wait or delay, outside every board exchange and tick hold, and ends the
// process with 128 + the signal's number. An exit hook stops the motors on every other way
// out.
#pragma once

#include <atomic>
#include <cstdint>

// Set by SAFEInit, the layer's first use.
extern int SAFEInitialised;
// The stop signal the main flow has not yet acted on; 0 when none. Written by the handler.
extern std::atomic<int32_t> SAFESignal;
// 1 while the exit hook stops the motors.
extern std::atomic<int32_t> SAFEExiting;

// Installs the stop-signal handlers (leaving a signal the process was started to ignore
// ignored) and the exit hook. Runs once; always 0.
int SAFEInit();

// The handlers alone, for SAFEInit: the calling thread becomes the one that takes the stop.
void SAFEInstallHandlers();

// Called at the start of every operation the maze solver uses: the first call sets the
// module up; with a stop signal noted, and outside the control period and the tick hold,
// stops both motors and ends the process with 128 + the signal's number.
void SAFECheck();

// Nonzero while the process is on its way out (a stop signal noted, or the exit hook
// running): the serial waits cut their retries short so that the stop stays bounded.
int SAFEEnding();

// Records that the layer has commanded a motor, so the exit hook has something to stop.
void SAFENoteDriven();

// How the stop reaches the motors. The layers that drive them register these at their
// set-up, so the stop needs neither of them: the drive controller ends a running manoeuvre
// (else its next control period would drive the motors again), then the motor layer stops
// both motors on the present back-end, giving 0, or 1 when a stop command did not reach the
// IO board. One of each; a later registration replaces the earlier.
using SAFEHook = int (*)();
void SAFESetManoeuvreEnd(SAFEHook end);
void SAFESetMotorStop(SAFEHook stop);

// Both motors to 0, when the layer ever drove them: the registered manoeuvre end, then the
// registered motor stop. 0, or 1 when a stop command did not reach the IO board.
int SAFEStopMotors();
