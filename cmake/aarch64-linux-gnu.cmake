# 64-bit Raspberry Pi OS (arm64) from a Debian machine: Debian's cross compiler, the arm64
# libraries installed beside the machine's own (multiarch), and qemu-user to run what is
# built, test discovery included. scripts/cross installs all of it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(MAZE_TARGET_TRIPLE aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
