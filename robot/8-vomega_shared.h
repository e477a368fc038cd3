// The drive controller's words that the direct-wired motors share: whether it drives, and
// its desired wheel speeds, whose signs the motors and the counter board take as the wheels'
// directions. Apart from the controller, so the motors below it need not include it.
#pragma once

#include <atomic>
#include <cstdint>

// Written by the controller, read by the motors; the motors write the directions while the
// controller is inactive. Shared by the main flow and the control period.
extern std::atomic<int32_t> VWActive;
extern std::atomic<float> v_des_L;
extern std::atomic<float> v_des_R;
