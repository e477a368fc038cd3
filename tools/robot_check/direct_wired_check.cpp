// The direct-wired robot's parts on the I2C bus and the GPIO header: the three expanders,
// the GPIO chip and the four motor lines, then the distance sensors once the robot layer has
// woken each and moved it to its own address.
#include <cstdio>
#include <string>

#include "platform/bring_up.h"
#include "platform/softPwm.h"
#include "platform/wiringPi.h"
#include "platform/wiringPiI2C.h"
#include "robot/robot.h"
#include "tools/robot_check/checks.h"
#include "tools/robot_check/wiring.h"

namespace robot_check {

namespace {

constexpr int kModelIdRegister = 0xC0;
constexpr int kVl53l0xModelId = 0xEE;
constexpr int kPwmRange = 100;

std::string hex(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

std::string busWiring() {
  return "its SDA to header pin 3, SCL to pin 5, 3.3 V and ground";
}

void checkExpanders(CheckTable& table) {
  for (const Expander& e : kExpanders) {
    const int value = wiringPiI2CRead(wiringPiI2CSetup(e.address));
    const std::string part = std::string("expander ") + hex(e.address);
    if (value >= 0) {
      table.ok(part, std::string(e.role) + ": answers, its pins read " + hex(value));
    } else {
      table.fail(part, std::string(e.role) + ": does not answer",
                 "check " + busWiring() + ", and its address pins A2 A1 A0 = " + e.address_pins);
    }
  }
}

void checkGpio(CheckTable& table) {
  std::string detail;
  if (platformGpioChip(detail)) {
    table.ok("GPIO chip", detail);
  } else {
    table.fail("GPIO chip", detail,
               "add the user to group gpio (sudo usermod -aG gpio $USER) and log in again; on "
               "a Raspberry Pi the header's lines are on /dev/gpiochip0 (/dev/gpiochip4 on a "
               "Pi 5 with an older kernel)");
  }
}

// The robot layer creates the same four outputs; created here first, each one's result can
// be told apart (the layer's own creations then find them made and change nothing).
void checkMotorLines(CheckTable& table) {
  wiringPiSetup();
  for (const MotorLines& m : kMotorLines) {
    std::string bad;
    for (const Pin& pin : {m.forward, m.backward}) {
      if (softPwmCreate(pin.wiring_pi, 0, kPwmRange) != 0) {
        bad += (bad.empty() ? "" : ", ") + describe(pin);
      }
    }
    const std::string found =
        describe(m.forward) + " forwards, " + describe(m.backward) + " backwards";
    if (bad.empty()) {
      table.ok(m.name, found + ": claimed");
    } else {
      table.fail(m.name, found + ": cannot claim " + bad,
                 "add the user to group gpio; no other program may hold the line (gpioinfo "
                 "names the holder)");
    }
  }
}

// Answers at `address` with the VL53L0X's model number.
int modelAt(int address) {
  return wiringPiI2CReadReg8(wiringPiI2CSetup(address), kModelIdRegister);
}

void checkSensorAddresses(CheckTable& table) {
  for (const RangeSensorWiring& s : kRangeSensors) {
    const int model = modelAt(s.address);
    const std::string part = std::string(s.name) + " sensor";
    if (model == kVl53l0xModelId) {
      table.ok(part, "VL53L0X at " + hex(s.address));
    } else if (model < 0) {
      table.fail(part, "nothing answers at " + hex(s.address),
                 "check " + busWiring() + ", and its XSHUT line to expander 0x20 pin P" +
                     std::to_string(s.shutdown_pin));
    } else {
      table.fail(
          part,
          "the device at " + hex(s.address) + " reports model " + hex(model) + ", not a VL53L0X",
          "another part uses that address; move it");
    }
  }
  if (modelAt(kSensorBootAddress) >= 0) {
    table.fail("sensor boot address", "a device still answers at " + hex(kSensorBootAddress),
               "a sensor whose XSHUT line does not reach its expander pin stays awake while "
               "the others are set up, and keeps the boot address; wire each XSHUT (front P6, "
               "left P0, right P4, back P2 of expander 0x20)");
  } else {
    table.ok("sensor boot address",
             "nothing answers at " + hex(kSensorBootAddress) + ": every sensor moved");
  }
}

}  // namespace

void checkDirectWired(CheckTable& table) {
  table.section("direct-wired parts");
  checkExpanders(table);
  checkGpio(table);
  checkMotorLines(table);
  // The layer's own set-up, as the program's first motor and sensor calls run it.
  MOTORInit();
  PSDInit();
  checkSensorAddresses(table);
}

}  // namespace robot_check
