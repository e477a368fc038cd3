// The direct-wired robot's wiring as the robot layer drives it (robot/8-motor.cpp,
// robot/8-tof_sensors.cpp), with the header's BCM and pin numbers for the messages.
// docs/robot.md draws the same table; a test holds these to the layer's and the platform's.
#pragma once

#include <string>

namespace robot_check {

struct Pin {
  int wiring_pi;
  int bcm;
  int header;
};

struct MotorLines {
  const char* name;
  Pin forward;
  Pin backward;
};

inline constexpr MotorLines kMotorLines[] = {
    {"motor 1 (left) lines", {1, 18, 12}, {2, 27, 13}},
    {"motor 2 (right) lines", {4, 23, 16}, {3, 22, 15}},
};

struct Expander {
  int address;
  const char* role;
  const char* address_pins;
};

inline constexpr Expander kExpanders[] = {
    {0x20, "the sensors' shutdown lines", "0 0 0"},
    {0x21, "the counter board's control lines", "0 0 1"},
    {0x27, "the counter board's data lines", "1 1 1"},
};

struct RangeSensorWiring {
  const char* name;
  int address;       // where the robot layer moves it
  int shutdown_pin;  // its XSHUT line on expander 0x20
};

inline constexpr RangeSensorWiring kRangeSensors[] = {
    {"front", 0x30, 6},
    {"left", 0x39, 0},
    {"right", 0x32, 4},
    {"back", 0x31, 2},
};

// Every VL53L0X answers here after it leaves shutdown.
inline constexpr int kSensorBootAddress = 0x29;

inline std::string describe(const Pin& pin) {
  return "wiringPi " + std::to_string(pin.wiring_pi) + " (BCM " + std::to_string(pin.bcm) +
         ", header pin " + std::to_string(pin.header) + ")";
}

}  // namespace robot_check
