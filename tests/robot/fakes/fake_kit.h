// A kit directory of the test's own (ROBOT_KIT_DIR), made before main.
#pragma once

#include <string>

namespace fake {

// Writes the description file the drive controller reads.
void writeHdt(const std::string& text);
void removeHdt();

}  // namespace fake
