// Captures what an action prints, for the robot layer's tests.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace rig {

inline std::string stdoutOf(const std::function<void()>& action) {
  testing::internal::CaptureStdout();
  action();
  return testing::internal::GetCapturedStdout();
}

inline std::string stderrOf(const std::function<void()>& action) {
  testing::internal::CaptureStderr();
  action();
  return testing::internal::GetCapturedStderr();
}

}  // namespace rig
