// A fuzzed IO board: stand-ins for the serial-device, clock and I2C-probe calls of the robot
// layer, in which the board answers whatever the fuzzer's bytes say. Nothing waits, nothing
// touches a real device, and every read is recorded so a target can check what the link
// made of it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzed_board {

// The descriptor every open hands out.
constexpr int kBoardFd = 100;

// What one read of the host returned: its result and, when positive, the bytes.
struct Read {
  ssize_t result;
  std::string bytes;
};

// The board's answers, as bursts: a length byte, then that many bytes, which arrive
// together at one read. Length 0 is a read that times out with nothing; length 255 is a
// read that fails. A burst longer than a read stays pending for the next read, unless the
// host flushes its input. After the last burst the board is silent.
void load(const uint8_t* data, size_t size);

const std::vector<Read>& reads();

// The link's module state as a fresh process would have it with interface 1 open on the
// board, the paths loaded and the back-end chosen as IO version 7.
void openLink();

}  // namespace fuzzed_board
