# 32-bit Raspberry Pi OS (armhf) from a Debian machine: Debian's cross compiler, the armhf
# libraries installed beside the machine's own (multiarch), and qemu-user to run what is
# built, test discovery included. scripts/cross installs all of it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(MAZE_TARGET_TRIPLE arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
