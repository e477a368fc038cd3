/*
 * Plays an IO board from fuzz bytes by defining the serial, clock, process and I2C functions that
 * the robot code calls. openLink sets the link's globals as if the port were already open, load
 * turns the input into a queue of bursts, and serialRead hands them out and records each result
 * for the target's checks. All of it is global state, so load must run before the first reading of
 * each input.
 */
#include "fuzzed_board.h"

#include <cerrno>
#include <cstring>
#include <deque>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/serial.h"
#include "platform/wiringPiI2C.h"
#include "robot/serial.h"
#include "robot/system.h"

namespace fuzzed_board {

namespace {

constexpr uint8_t kErrorBurst = 255;

struct Burst {
  bool fails;
  std::string bytes;  // empty: the read times out
};

// Owned by the fuzz target's one thread; reset by every load.
std::deque<Burst> bursts;
std::string pending;  // bytes that arrived and were not read yet
std::vector<Read> recorded;
int64_t now_us = 0;

}  // namespace

// Each burst is a length byte and that many bytes; 255 stands for a failed read, so a burst holds
// at most 254. The bytes 2 '>' '5' 255 0 give ">5", then a failure, then a time-out. A length past
// the end of the input is cut to what is left.
void load(const uint8_t* data, size_t size) {
  bursts.clear();
  pending.clear();
  recorded.clear();
  size_t i = 0;
  while (i < size) {
    uint8_t length = data[i++];
    if (length == kErrorBurst) {
      bursts.push_back({true, {}});
      continue;
    }
    size_t take = length < size - i ? length : size - i;
    bursts.push_back({false, std::string(reinterpret_cast<const char*>(data + i), take)});
    i += take;
  }
}

const std::vector<Read>& reads() {
  return recorded;
}

void openLink() {
  std::strcpy(USBPATH1, "/dev/ttyACM0");
  USBPATH2[0] = USBPATH3[0] = USBPATH4[0] = '\0';
  SERPathInit = 1;
  SERType = 1;
  fd = kBoardFd;
  SERBaud[1] = 115200;
  SERHandshake[1] = 0;
  OSInitialised = 1;
  OSVersionNUM = 7;
}

}  // namespace fuzzed_board

using fuzzed_board::bursts;
using fuzzed_board::pending;
using fuzzed_board::recorded;

// ---- The serial-device seam ----------------------------------------------------------------

int serialOpen(const char*, int) {
  return fuzzed_board::kBoardFd;
}

// Takes a new burst only when the last one is used up, so one read never joins two. A burst of
// three bytes read singly makes three records. Once the queue is empty, reads return 0, a
// time-out.
ssize_t serialRead(int, void* buf, size_t count) {
  if (pending.empty() && !bursts.empty()) {
    fuzzed_board::Burst next = std::move(bursts.front());
    bursts.pop_front();
    if (next.fails) {
      recorded.push_back({-1, {}});
      errno = EIO;
      return -1;
    }
    pending = std::move(next.bytes);
  }
  size_t n = count < pending.size() ? count : pending.size();
  std::memcpy(buf, pending.data(), n);
  recorded.push_back({static_cast<ssize_t>(n), pending.substr(0, n)});
  pending.erase(0, n);
  return static_cast<ssize_t>(n);
}

ssize_t serialWrite(int, const void*, size_t count) {
  return static_cast<ssize_t>(count);
}

int serialClose(int) {
  return 0;
}

int serialTcgetattr(int, struct termios* tio) {
  std::memset(tio, 0, sizeof *tio);
  return 0;
}

int serialTcsetattr(int, int, const struct termios*) {
  return 0;
}

// Drops only bytes that have arrived; bursts still queued count as not yet sent and come later.
int serialTcflush(int, int queue_selector) {
  if (queue_selector == TCIFLUSH || queue_selector == TCIOFLUSH) pending.clear();
  return 0;
}

int serialCfsetispeed(struct termios*, speed_t) {
  return 0;
}

int serialCfsetospeed(struct termios*, speed_t) {
  return 0;
}

// ---- The time seam: waits cost nothing ------------------------------------------------------

int64_t clockMonotonicUs() {
  return fuzzed_board::now_us;
}

// Time moves only here, so a loop that polls the clock without sleeping sees it stand still.
void clockSleepUs(int64_t us) {
  if (us > 0) fuzzed_board::now_us += us;
}

void clockTimeOfDay(int64_t& seconds, int32_t& microseconds) {
  seconds = fuzzed_board::now_us / 1000000;
  microseconds = static_cast<int32_t>(fuzzed_board::now_us % 1000000);
}

void clockBusyRounds(int64_t) {}

// ---- The process seam: a fuzzed run starts no program -----------------------------------------

FILE* processOpen(const char*) {
  return nullptr;
}

int processClose(FILE*) {
  return -1;
}

// ---- The back-end probe: no direct-wired boards here ----------------------------------------

int wiringPiI2CSetup(int) {
  return -1;
}
