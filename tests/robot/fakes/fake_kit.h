// A kit directory of the test's own (ROBOT_KIT_DIR), made before main, and a little world
// that turns the motors' duty into counter-board pulses.
#pragma once

#include <string>

namespace fake {

// Writes the description file the drive controller reads.
void writeHdt(const std::string& text);
void removeHdt();

// Every millisecond each wheel gains duty / 100 x `pulses_per_ms_at_full` pulses on the
// counter board (which counts up whatever the direction).
void countPulsesFromPwm(double pulses_per_ms_at_full);
// Pulses the world produced so far, signed by the direction the wheel really turned.
double wheelTravel(int wheel);

}  // namespace fake
