// The robot-control layer: every operation the maze solver may call, and the module
// operations behind them. The maze solver includes this header and nothing else of robot/.
#pragma once

#include "platform/lcd.h"
#include "robot/8-PCF8574.h"
#include "robot/8-motor.h"
#include "robot/8-tof_sensors.h"
#include "robot/8-vomega.h"
#include "robot/command_runner.h"
#include "robot/hdt.h"
#include "robot/kit_dir.h"
#include "robot/missing_parts.h"
#include "robot/psd_sensors.h"
#include "robot/safe_stop.h"
#include "robot/serial.h"
#include "robot/servos_and_motors.h"
#include "robot/system.h"
#include "robot/timer.h"
