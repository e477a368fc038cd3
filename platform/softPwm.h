// Software PWM on GPIO pins (wiringPi pin numbers), as the robot layer uses it.
#pragma once

// Starts a PWM output on `pin` with duty `initial` out of `range`. Returns 0, or non-zero
// when the output cannot be created.
int softPwmCreate(int pin, int initial, int range);

// Sets the duty of an output made by softPwmCreate; values are clamped to 0..range.
void softPwmWrite(int pin, int value);

// Not in wiringPi; the safe stop's, and async-signal-safe, so a signal handler may call
// them. softPwmHaltAll drives every output low at once and keeps it low, whatever is
// written, until softPwmResumeAll; the duties are kept. It returns the number of outputs
// driven low.
int softPwmHaltAll();
void softPwmResumeAll();
