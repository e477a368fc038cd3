// robot-check: the bring-up check of the robot, beside the control program (which takes no
// arguments). It reaches the robot through the same robot layer and platform.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/robot_check/robot_check.h"

int main(int argc, char** argv) {
  const robot_check::ParsedOptions parsed =
      robot_check::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (parsed.help) {
    std::fputs(robot_check::usage().c_str(), stdout);
    return 0;
  }
  if (!parsed.options) {
    std::fprintf(stderr, "robot-check: %s\n%s", parsed.error.c_str(), robot_check::usage().c_str());
    return 64;
  }
  const robot_check::CheckTable table = robot_check::runRobotCheck(*parsed.options);
  // The robot layer's own messages came as they happened; the table comes last, whole.
  std::fflush(stderr);
  std::printf("\nrobot-check\n\n%s", table.text().c_str());
  std::printf("\n%s\n", table.anyFailed() ? "Something failed: see the fix under each FAIL row."
                                          : "Nothing failed.");
  std::fflush(stdout);
  return table.anyFailed() ? 1 : 0;
}
