#include "robot/kit_dir.h"

#include <cstdlib>
#include <string>

namespace {

const std::string& kitDir() {
  // Read once: the kit cannot move while the program runs.
  static const std::string dir = [] {
    const char* env = std::getenv("ROBOT_KIT_DIR");
    return std::string(env != nullptr && env[0] != '\0' ? env : "/home/pi/tarvik");
  }();
  return dir;
}

}  // namespace

const char* KITHdtPath() {
  static const std::string path = kitDir() + "/bin/hdt.txt";
  return path.c_str();
}

const char* KITUsbSearchPath() {
  static const std::string path = kitDir() + "/bin/usbSearch";
  return path.c_str();
}
