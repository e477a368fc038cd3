// The kit directory: ROBOT_KIT_DIR moves it, and an empty one is as none. The paths are
// built at their first use, so this program asks for them once, after setting the variable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "robot/kit_dir.h"

namespace {

TEST(KitDir, AnEmptyVariableLeavesTheKitWhereItIs) {
  setenv("ROBOT_KIT_DIR", "", 1);
  EXPECT_EQ(std::string(KITHdtPath()), "/home/pi/tarvik/bin/hdt.txt");
  EXPECT_EQ(std::string(KITUsbSearchPath()), "/home/pi/tarvik/bin/usbSearch");
}

}  // namespace
