// The drive controller's words the direct-wired motors share.
#include "robot/8-vomega_shared.h"

std::atomic<int32_t> VWActive{0};
std::atomic<float> v_des_L{0.0f};
std::atomic<float> v_des_R{0.0f};
