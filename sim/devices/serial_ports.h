// The simulated machine's serial terminals: device paths leading to in-process serial
// devices (the IO board), with the termios settings a terminal keeps, bytes on the wire at
// the line's speed (10 bits a byte), and the read behaviour of VMIN and VTIME measured in
// simulated time.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "sim/core/machine_timing.h"
#include "sim/core/virtual_clock.h"
#include "sim/devices/back_doors.h"
#include "sim/devices/file_descriptors.h"
#include "sim/devices/serial_device.h"

namespace sim {

class SerialPorts : public TimedEvents, public SerialLineBackDoor {
 public:
  SerialPorts(VirtualClock& clock, FileDescriptors& fds, const MachineTiming& timing);
  ~SerialPorts() override { clock_.removeEvents(*this); }
  SerialPorts(const SerialPorts&) = delete;
  SerialPorts& operator=(const SerialPorts&) = delete;

  // Makes `path` lead to `device`. The terminal starts with a fresh line's settings
  // (9600 baud, canonical, echo), as the kernel gives them.
  void attach(const std::string& path, SerialDevice& device);
  // Unplugs (false) or plugs back (true) the device at `path`. While it is away the path
  // does not open; a terminal opened before it left stays dead (reads and writes fail with
  // EIO) even after it is back, as a USB serial port does, so the host must open it again.
  void setPresent(const std::string& path, bool present) override;

  // The calls of the same names, with their results and errno.
  int open(const char* path, int flags);
  ssize_t read(int fd, void* buf, size_t count);
  ssize_t write(int fd, const void* buf, size_t count);
  int close(int fd);
  int tcgetattr(int fd, termios* tio);
  int tcsetattr(int fd, int optional_actions, const termios* tio);
  int tcflush(int fd, int queue_selector);

  // Bytes reach the device at the time they have crossed the wire, whatever the host does.
  int64_t nextEventNs() const override;
  void runEvents(int64_t t_ns) override;

  // The wire time of one byte at a terminal speed (115200 for speeds we do not know).
  static int64_t byteTimeNs(speed_t speed);

 private:
  struct Line {
    SerialDevice* device;
    termios tio;
    std::deque<std::pair<int64_t, uint8_t>> to_device;  // arrival time, byte
    int64_t tx_free_ns = 0;
    bool present = true;
    int plugged = 0;  // counts the times the device came back
  };
  struct OpenFile {
    Line* line;
    int flags;
    int plugged = 0;  // the line's count when this file was opened
    bool dead() const { return !line->present || plugged != line->plugged; }
  };

  OpenFile* find(int fd);
  OpenFile* chargedFile(int fd);
  OpenFile* liveFile(int fd);
  void deliverSent(Line& line);
  size_t takeArrived(Line& line, uint8_t* out, size_t room);

  VirtualClock& clock_;
  FileDescriptors& fds_;
  const MachineTiming& timing_;
  std::map<std::string, std::unique_ptr<Line>> lines_;
  std::map<int, OpenFile> open_;
};

}  // namespace sim
