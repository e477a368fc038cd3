// The four VL53L0X sensors behind their shutdown lines on the expander at 0x20. Each wakes
// at the shared address 0x29 and is moved to its own before the next one wakes.
#include "robot/8-tof_sensors.h"

#include "platform/clock.h"
#include "platform/tof.h"
#include "robot/8-PCF8574.h"

// Module state, owned by the thread that reads the sensors (the main flow).
int TOFInitialised = 0;
int front_tof = -1;
int left_tof = -1;
int right_tof = -1;
int back_tof = -1;

namespace {

constexpr int SHUTDOWN_EXPANDER = 0x20;
constexpr int TOF_DEFAULT_ADDRESS = 0x29;

struct WakeStep {
  int* handle;
  int shutdown_pin;
  int address;
};

// Wake-up order: right, back, front, left. The left sensor's address is 0x39.
const WakeStep kWakeOrder[] = {
    {&right_tof, 4, 0x32},
    {&back_tof, 2, 0x31},
    {&front_tof, 6, 0x30},
    {&left_tof, 0, 0x39},
};

}  // namespace

int TOFInit() {
  if (TOFInitialised == 1) return 0;
  const int expander = PCFInit(SHUTDOWN_EXPANDER);
  PCFSetPort(expander, 0);  // every sensor in shutdown
  for (const WakeStep& step : kWakeOrder) {
    // The sensors woken before read high and are written back high, so they stay awake.
    PCFSetPin(expander, step.shutdown_pin, 1);
    clockSleepUs(10);
    *step.handle = tofInit(TOF_DEFAULT_ADDRESS, 1);
    *step.handle = tofChangeAddress(*step.handle, step.address);
  }
  TOFInitialised = 1;
  return 0;
}

int TOFGet(int sensor) {
  switch (sensor) {
    case 1:
      return tofReadDistance(front_tof);
    case 2:
      return tofReadDistance(left_tof);
    case 3:
      return tofReadDistance(right_tof);
    case 4:
      return tofReadDistance(back_tof);
    default:
      return -1;
  }
}
