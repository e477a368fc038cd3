#include "robot/kit_dir.h"

#include <cstdlib>
#include <string>

namespace {

// The paths are built once and never destroyed: the layer's exit hooks (stopping the
// motors) may still need them after static objects are gone.
const std::string& kitDir() {
  static const std::string* const dir = [] {
    const char* env = std::getenv("ROBOT_KIT_DIR");
    return new std::string(env != nullptr && env[0] != '\0' ? env : "/home/pi/tarvik");
  }();
  return *dir;
}

}  // namespace

const char* KITHdtPath() {
  static const std::string* const path = new std::string(kitDir() + "/bin/hdt.txt");
  return path->c_str();
}

const char* KITUsbSearchPath() {
  static const std::string* const path = new std::string(kitDir() + "/bin/usbSearch");
  return path->c_str();
}
