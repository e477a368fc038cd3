// The IO board at the far end of the serial line: the ready prompt, the text commands and
// the binary motor, encoder and distance-sensor commands, answered in simulated time.
//
// Timing: a reply starts a fixed board latency after the host byte that completed its
// command has arrived, and each reply byte then takes its wire time: 10 bits (start, 8 data,
// stop) at 115200 baud, 86.806 us. Replies queue behind each other on the one line.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/core/random_stream.h"
#include "sim/devices/serial_device.h"

namespace sim {

struct IoBoardTiming {
  int64_t latency_ns = 50'000;  // board firmware reaction, first reply byte starts after it
  int64_t byte_ns = 86'806;     // 10 bits at 115200 baud
};

// How the board answers the ready probe (a carriage return on an empty line).
enum class ProbeAnswer {
  Ready,       // '>'
  Refuse,      // a filler byte and '#': the host reads the refusal as its second byte
  Silent,      // nothing, to anything
  OtherBytes,  // two bytes that are neither '>' nor '#', at once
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

// Command bytes of the board's binary commands.
namespace io_board_op {
constexpr uint8_t kDrive = 0xED;
constexpr uint8_t kSpeed = 0xCD;
constexpr uint8_t kPid = 0xE4;
constexpr uint8_t kPidOff = 0xC4;
constexpr uint8_t kEncoder = 0xE5;
constexpr uint8_t kDistance = 0xF0;
}  // namespace io_board_op

class IoBoard : public SerialDevice {
 public:
  using MotorSink = std::function<void(const MotorCommand&)>;
  using EncoderSource = std::function<int16_t(int encoder)>;  // the board's own count
  using DistanceSource = std::function<int(int sensor)>;      // raw reading, 0..999999

  explicit IoBoard(IoBoardTiming timing = {});

  // ---- Back doors for the simulator and tests ----
  void setProbeAnswer(ProbeAnswer answer) { probe_ = answer; }
  // The four characters of the "v" reply, sent as given (not checked).
  void setVersion(std::string version) { version_ = std::move(version); }
  void setMotorSink(MotorSink sink) { motorSink_ = std::move(sink); }
  void setEncoderSource(EncoderSource source) { encoderSource_ = std::move(source); }
  void setDistanceSource(DistanceSource source) { distanceSource_ = std::move(source); }
  // Replaces the reply to one text command (written without its carriage return).
  void setTextReply(std::string command, std::string reply);
  // Each reply byte is, with probability `rate`, replaced by a random byte (a noisy line).
  void setGarbageRate(double rate, RandomStream random) {
    garbage_rate_ = rate;
    garbage_random_.emplace(random);
  }
  // The board loses power: what it was receiving and sending is gone, as after a restart.
  void powerCycle() override;

  const IoBoardTiming& timing() const { return timing_; }

  // ---- SerialDevice ----
  void hostSent(uint8_t byte, int64_t t_ns) override;
  std::optional<int64_t> nextByteTime() const override;
  uint8_t takeByte() override;
  void dropPendingToHost() override;

 private:
  void textByte(uint8_t byte, int64_t t_ns);
  void textCommand(const std::string& line, int64_t t_ns);
  void binaryCommand(int64_t t_ns);
  void reply(const std::string& bytes, int64_t t_ns);

  IoBoardTiming timing_;
  ProbeAnswer probe_ = ProbeAnswer::Ready;
  std::string version_ = "1.07";
  MotorSink motorSink_;
  EncoderSource encoderSource_;
  DistanceSource distanceSource_;
  std::map<std::string, std::string> textReplies_;

  std::string line_;                                // text command being received
  uint8_t command_ = 0;                             // binary command being received, 0 when none
  std::vector<uint8_t> args_;                       // its argument bytes so far
  std::deque<std::pair<int64_t, uint8_t>> toHost_;  // arrival time, byte
  int64_t lineFree_ns_ = 0;                         // when the board's transmitter is free again
  double garbage_rate_ = 0.0;
  std::optional<RandomStream> garbage_random_;
};

}  // namespace sim
