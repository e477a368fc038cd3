// The signal side of the safe stop: what a signal handler may do to the motors itself.
#pragma once

// Registered by the motor layer that can stop its motors from a handler, async-signal-safely
// (the PWM outputs of IO version 8; the IO board needs a serial exchange, which only the main
// flow makes). `halt` drives every motor output low and keeps it low, and returns how many
// it drove; `resume` lets them follow their duties again.
void SAFESetSignalMotorStop(int (*halt)(), void (*resume)());
