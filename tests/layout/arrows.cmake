# Fails when a source file includes a project header its folder may not see. The arrows run
# one way: maze -> robot -> platform -> (hw | sim); in sim/, devices and world stand on core
# alone, the launcher and the report see the run configuration but not the simulated robot's
# assembly, and only the program start-up sees devices and world together.
#
# robot-check (tools/robot_check/) stands where the program does: on the robot layer and the
# platform's headers; its tests link it with the simulator's back-end and machine.
#
# One documented exception: sim/run/program_pose_probe.cpp reads, for the trace, the program's
# odometry pose (robot/8-vomega.h) and the maze solver's cell, heading, target, recorded walls
# and constants (maze/maze_parameter.h); it is the only file of sim/ that includes the program.
#   cmake -DROOT=<source tree> -P arrows.cmake

# The launcher reads what is typed for the program by the program's own target rules, which
# live in one maze/ header for both.
# The headers of sim/run/ that form the run configuration both sides of a run share.
set(run_config "sim/run/sim_config.h|sim/run/fault_spec.h|sim/run/run_status.h|sim/run/trace_format.h|sim/run/trace_reader.h|sim/run/trace_writer.h")

# folder (a path prefix, most specific first) and the include prefixes it may use
set(rules
  "platform/sim/=platform/|sim/core/|sim/devices/"
  "platform/hw/=platform/"
  "platform/=platform/"
  "maze/=maze/|robot/robot.h|platform/clock.h|platform/lcd.h"
  "robot/=robot/|platform/clock.h|platform/lcd.h|platform/process.h|platform/serial.h|platform/softPwm.h|platform/tof.h|platform/wiringPi.h|platform/wiringPiI2C.h"
  "sim/core/=sim/core/"
  "sim/devices/=sim/core/|sim/devices/"
  "sim/world/=sim/core/|sim/world/"
  "sim/run/program_pose_probe.cpp=sim/run/|robot/8-vomega.h|maze/maze_parameter.h"
  "sim/run/=sim/core/|sim/devices/|sim/world/|sim/run/"
  "sim/report/=sim/core/|sim/world/|sim/report/|${run_config}"
  "sim/launcher/=sim/core/|sim/world/|sim/report/|sim/launcher/|${run_config}|maze/maze_target_rules.h"
  "tools/robot_check/=tools/robot_check/|robot/|platform/bring_up.h|platform/clock.h|platform/serial.h|platform/softPwm.h|platform/wiringPi.h|platform/wiringPiI2C.h"
  "tools/=tools/")

file(GLOB_RECURSE sources RELATIVE ${ROOT}
     ${ROOT}/maze/*.cpp ${ROOT}/maze/*.h ${ROOT}/robot/*.cpp ${ROOT}/robot/*.h
     ${ROOT}/platform/*.cpp ${ROOT}/platform/*.h ${ROOT}/sim/*.cpp ${ROOT}/sim/*.h
     ${ROOT}/tools/*.cpp ${ROOT}/tools/*.h)

set(faults 0)
foreach(src ${sources})
  set(allowed "")
  foreach(rule ${rules})
    string(FIND "${rule}" "=" eq)
    string(SUBSTRING "${rule}" 0 ${eq} folder)
    math(EXPR from "${eq} + 1")
    string(SUBSTRING "${rule}" ${from} -1 prefixes)
    string(FIND "${src}" "${folder}" at)
    if(at EQUAL 0)
      set(allowed "${prefixes}")
      break()
    endif()
  endforeach()
  if(allowed STREQUAL "")
    message(SEND_ERROR "${src}: no rule says what its folder may include")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  file(STRINGS ${ROOT}/${src} includes REGEX "^#include \"")
  string(REPLACE "|" ";" allowed_list "${allowed}")
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
    # Headers beside the source (no folder in the name) are its own folder's.
    if(NOT header MATCHES "/")
      continue()
    endif()
    set(ok FALSE)
    foreach(prefix ${allowed_list})
      string(FIND "${header}" "${prefix}" at)
      if(at EQUAL 0)
        set(ok TRUE)
        break()
      endif()
    endforeach()
    if(NOT ok)
      message(SEND_ERROR "${src} includes ${header}, which its folder may not see")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) against the arrows")
endif()
