# Fails when a third-party library the simulator keeps private shows in a header, so a room's
# users never compile against it: JSON stays inside the .cpp files that read and write the
# files, and the command-line library inside the launcher's.
#   cmake -DROOT=<source tree> -P private_libraries.cmake

file(GLOB_RECURSE headers RELATIVE ${ROOT} ${ROOT}/sim/*.h)
file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/sim/*.cpp)

set(faults 0)
foreach(file ${headers} ${sources})
  file(STRINGS ${ROOT}/${file} includes REGEX "^#include <(nlohmann|CLI)/")
  foreach(line ${includes})
    if(file MATCHES "\\.h$")
      message(SEND_ERROR "${file}: ${line} in a header")
      math(EXPR faults "${faults} + 1")
    elseif(line MATCHES "<CLI/" AND NOT file MATCHES "^sim/launcher/")
      message(SEND_ERROR "${file}: ${line} outside the launcher")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} private librar(y|ies) in the open")
endif()
