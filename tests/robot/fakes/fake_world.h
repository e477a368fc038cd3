// A little world on the virtual clock: the motors' duty becomes counter-board pulses.
#pragma once

namespace fake {

// Every millisecond each wheel gains duty / 100 x `pulses_per_ms_at_full` pulses on the
// counter board (which counts up whatever the direction).
void countPulsesFromPwm(double pulses_per_ms_at_full);
// Pulses the world produced so far, signed by the direction the wheel really turned.
double wheelTravel(int wheel);

}  // namespace fake
