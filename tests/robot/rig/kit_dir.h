// A kit directory of the test's own (ROBOT_KIT_DIR), made before main.
#pragma once

#include <string>

namespace rig {

// Writes the description file the drive controller reads.
void writeHdt(const std::string& text);
void removeHdt();

}  // namespace rig
