// The IO board at the far end of the serial line: the ready prompt, the text commands and
// the binary motor, encoder and distance-sensor commands, answered in simulated time.
//
// Timing: a reply starts a fixed board latency after the host byte that completed its
// command has arrived, and each reply byte then takes its wire time: 10 bits (start, 8 data,
// stop) at 115200 baud, 86.806 us. Replies queue behind each other on the one line.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/core/random_stream.h"
#include "sim/devices/back_doors.h"
#include "sim/devices/serial_device.h"

namespace sim {

struct IoBoardTiming {
  int64_t latency_ns = 50'000;  // board firmware reaction, first reply byte starts after it
  int64_t byte_ns = 86'806;     // 10 bits at 115200 baud
};

// One motor command as the board received it; the bytes are as they came off the wire.
struct MotorCommand {
  enum class Kind { Drive, Speed, Pid, PidOff };
  Kind kind;
  int motor;                // the motor byte, 0..255
  int value = 0;            // Drive: signed speed byte (-128..127); Speed: the byte (0..255)
  int p = 0, i = 0, d = 0;  // Pid: the three bytes

  friend bool operator==(const MotorCommand&, const MotorCommand&) = default;
};

// What the board's motor drivers, encoder counters and distance sensors are wired to.
class IoBoardWiring {
 public:
  virtual ~IoBoardWiring() = default;
  // A motor command, as it came off the wire.
  virtual void motorCommand(const MotorCommand& command) = 0;
  // The board's own 16-bit count of encoder `encoder` (the byte of the command).
  virtual int16_t encoderCount(int encoder) = 0;
  // The raw reading of sensor `sensor` (the byte of the command), 0..999999.
  virtual int distanceReading(int sensor) = 0;
};

// Command bytes of the board's binary commands.
namespace io_board_op {
constexpr uint8_t kDrive = 0xED;
constexpr uint8_t kSpeed = 0xCD;
constexpr uint8_t kPid = 0xE4;
constexpr uint8_t kPidOff = 0xC4;
constexpr uint8_t kEncoder = 0xE5;
constexpr uint8_t kDistance = 0xF0;
}  // namespace io_board_op

class IoBoard : public SerialDevice, public BoardBackDoor, public BoardReplyBackDoor {
 public:
  explicit IoBoard(IoBoardTiming timing = {});

  // What its motors, encoders and sensors are wired to; until then the motor commands go
  // nowhere and every count and reading is 0. `wiring` must outlive the board's use.
  void wire(IoBoardWiring& wiring) { wiring_ = &wiring; }

  // BoardBackDoor
  void setProbeAnswer(ProbeAnswer answer) override { probe_ = answer; }
  void setVersion(std::string version) override { version_ = std::move(version); }
  void setTextReply(std::string command, std::string reply) override;
  void setGarbageRate(double rate, RandomStream random) override {
    garbage_rate_ = rate;
    garbage_random_.emplace(random);
  }
  // BoardReplyBackDoor
  void setReadingReply(std::optional<std::string> bytes) override {
    reading_reply_ = std::move(bytes);
  }

  // SerialDevice
  void hostSent(uint8_t byte, int64_t t_ns) override;
  std::optional<int64_t> nextByteTime() const override;
  uint8_t takeByte() override;
  void dropPendingToHost() override;
  // The board loses power: what it was receiving and sending is gone, as after a restart.
  void powerCycle() override;

 private:
  void textByte(uint8_t byte, int64_t t_ns);
  void textCommand(const std::string& line, int64_t t_ns);
  void binaryCommand(int64_t t_ns);
  // The firmware's own reply to an encoder or distance command.
  void readingReply(uint8_t op, int number, int64_t t_ns);
  void reply(const std::string& bytes, int64_t t_ns);

  // ---- Configuration and wiring
  const IoBoardTiming timing_;
  IoBoardWiring* wiring_ = nullptr;

  // ---- What the back doors set
  ProbeAnswer probe_ = ProbeAnswer::Ready;
  std::string version_ = "1.07";
  std::map<std::string, std::string> textReplies_;
  double garbage_rate_ = 0.0;
  std::optional<RandomStream> garbage_random_;
  std::optional<std::string> reading_reply_;

  // ---- The link's state
  std::string line_;                                // text command being received
  uint8_t command_ = 0;                             // binary command being received, 0 when none
  std::vector<uint8_t> args_;                       // its argument bytes so far
  std::deque<std::pair<int64_t, uint8_t>> toHost_;  // arrival time, byte
  int64_t lineFree_ns_ = 0;                         // when the board's transmitter is free again
};

}  // namespace sim
