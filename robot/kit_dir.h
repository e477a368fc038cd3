// Where the robot kit's files live: "/home/pi/tarvik", unless the environment variable
// ROBOT_KIT_DIR names another directory (tests and the simulator use their own kit).
#pragma once

// "<kit>/bin/hdt.txt", the hardware description file.
const char* KITHdtPath();

// "<kit>/bin/usbSearch", the serial-device lister.
const char* KITUsbSearchPath();
