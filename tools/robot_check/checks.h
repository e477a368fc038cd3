// The stages of the bring-up check, in the order it runs them. Each adds its rows to the
// table; a stage that needs a part an earlier one found missing says so and skips.
#pragma once

#include "tools/robot_check/check_table.h"
#include "tools/robot_check/motion.h"

namespace robot_check {

// Which robot the robot layer took, and whether its devices can be reached at all.
struct BackEnd {
  int io_version = 0;
  bool reachable = false;  // IO version 7: the board answered; 8: the I2C bus opened
};

// The kit's hardware description file: there, and holding what the program reads.
void checkDescriptionFile(CheckTable& table);

// The I2C bus, then the back-end the robot layer chooses from it; on the IO-board robot its
// serial device, its ready answer and its version.
BackEnd checkBackEnd(CheckTable& table);

// The direct-wired robot's expanders, GPIO chip and motor lines, and the distance sensors
// each at its own address.
void checkDirectWired(CheckTable& table);

// The stages from here on need a robot that can be reached.

// Each distance sensor's reading and each encoder's count at rest.
void checkReadings(CheckTable& table, const BackEnd& back_end, Motion& motion);

// Each motor briefly forwards and backwards while both encoders and the front sensor
// watch, so that a crossed or reversed wire shows.
void checkSpin(CheckTable& table, const BackEnd& back_end, Motion& motion);

}  // namespace robot_check
