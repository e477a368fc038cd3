# What both Raspberry Pi OS toolchain files share; they set CMAKE_SYSTEM_PROCESSOR and
# MAZE_TARGET_TRIPLE first.
set(CMAKE_C_COMPILER ${MAZE_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${MAZE_TARGET_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${MAZE_TARGET_TRIPLE})

# Libraries and headers of the target only; programs (the emulator, python) of this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${MAZE_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Without -L: the cross sysroot's loader is older than the multiarch libc the programs load,
# and with the two mixed every fork() child spins. The multiarch loader is found by its
# own path. Children the programs start (the simulator, the test doubles) run through
# binfmt_misc, which scripts/cross registers.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)
endif()
