// The IO board model: a byte-level parser of the host's traffic and a reply queue stamped in
// simulated time.
#include "sim/devices/io_board.h"

#include <algorithm>
#include <cstdio>

namespace sim {

namespace {

constexpr char kPrompt = '>';
constexpr char kRefusal = '#';
constexpr char kRefusalFiller = '\n';
constexpr const char* kOtherBytes = "??";
constexpr const char* kUnknownCommand = "?";  // not a prompt, so the host repeats the command
constexpr const char* kReplyFiller = "\r\n";  // ahead of the '>' of a reading
constexpr size_t kMaxTextLine = 64;
constexpr int kMaxDistance = 999999;  // six digits

// The bytes that follow an opcode, or -1 for a byte that is no opcode. hostSent takes a byte as an
// opcode only when this is above 0.
int argumentCount(uint8_t op) {
  switch (op) {
    case io_board_op::kDrive:
      return 2;
    case io_board_op::kSpeed:
      return 2;
    case io_board_op::kPid:
      return 4;
    case io_board_op::kPidOff:
      return 1;
    case io_board_op::kEncoder:
      return 1;
    case io_board_op::kDistance:
      return 1;
    default:
      return -1;
  }
}

}  // namespace

IoBoard::IoBoard(IoBoardTiming timing) : timing_(timing) {}

void IoBoard::setTextReply(std::string command, std::string reply) {
  textReplies_[std::move(command)] = std::move(reply);
}

// A non-zero command_ means arguments are being collected. For 0xED 0x01 0xF6 the first byte sets
// command_, and the third completes the two arguments and runs binaryCommand at its own arrival
// time.
void IoBoard::hostSent(uint8_t byte, int64_t t_ns) {
  if (command_ != 0) {
    // Argument bytes are raw: a 0x0D or an opcode value among them is just a number.
    args_.push_back(byte);
    if (static_cast<int>(args_.size()) == argumentCount(command_)) binaryCommand(t_ns);
    return;
  }
  if (argumentCount(byte) > 0) {
    // An opcode abandons any text line begun before it, so a later carriage return cannot complete
    // the old text.
    line_.clear();
    command_ = byte;
    args_.clear();
    return;
  }
  textByte(byte, t_ns);
}

void IoBoard::textByte(uint8_t byte, int64_t t_ns) {
  if (byte == '\r') {
    std::string line;
    line.swap(line_);
    textCommand(line, t_ns);
  } else if (byte == '\n') {
    // A line feed after the carriage return is ignored.
  } else if (line_.size() <= kMaxTextLine) {
    // Characters past the limit are dropped, yet the line still ends at its carriage return and is
    // looked up in its cut form.
    line_ += static_cast<char>(byte);
  }
}

void IoBoard::textCommand(const std::string& line, int64_t t_ns) {
  if (probe_ == ProbeAnswer::Silent) return;
  // Replacements come before the built-in replies, so one set for the empty line overrides probe_,
  // except Silent.
  if (auto it = textReplies_.find(line); it != textReplies_.end()) {
    reply(it->second, t_ns);
  } else if (line.empty()) {
    switch (probe_) {
      case ProbeAnswer::Ready:
        reply(std::string(1, kPrompt), t_ns);
        break;
      case ProbeAnswer::Refuse:
        // The braces make a two-character string; parentheses would read the filler as a count and
        // give ten '#'.
        reply(std::string{kRefusalFiller, kRefusal}, t_ns);
        break;
      case ProbeAnswer::OtherBytes:
        reply(kOtherBytes, t_ns);
        break;
      case ProbeAnswer::Silent:
        break;
    }
  } else if (line == "v") {
    reply(kPrompt + version_ + kPrompt, t_ns);
  } else if (line == "O 0") {
    reply(std::string(1, kPrompt), t_ns);
  } else {
    reply(kUnknownCommand, t_ns);
  }
}

void IoBoard::binaryCommand(int64_t t_ns) {
  uint8_t op = command_;
  // Cleared even when the board stays silent, so the next byte starts a new command. args_ keeps
  // its bytes for use below.
  command_ = 0;
  if (probe_ == ProbeAnswer::Silent) return;
  int number = args_[0];
  switch (op) {
    case io_board_op::kDrive:
    case io_board_op::kSpeed:
    case io_board_op::kPid:
    case io_board_op::kPidOff: {
      MotorCommand cmd{MotorCommand::Kind::PidOff, number};
      if (op == io_board_op::kDrive) {
        cmd.kind = MotorCommand::Kind::Drive;
        // The drive byte is signed: 0xF6 becomes -10. The speed byte stays 0..255.
        cmd.value = static_cast<int8_t>(args_[1]);
      } else if (op == io_board_op::kSpeed) {
        cmd.kind = MotorCommand::Kind::Speed;
        cmd.value = args_[1];
      } else if (op == io_board_op::kPid) {
        cmd.kind = MotorCommand::Kind::Pid;
        cmd.p = args_[1];
        cmd.i = args_[2];
        cmd.d = args_[3];
      }
      // Motor commands get no reply, wired or not.
      if (wiring_) wiring_->motorCommand(cmd);
      break;
    }
    case io_board_op::kEncoder:
    case io_board_op::kDistance:
      if (reading_reply_) {
        reply(*reading_reply_, t_ns);
      } else {
        readingReply(op, number, t_ns);
      }
      break;
    default:
      break;
  }
}

void IoBoard::readingReply(uint8_t op, int number, int64_t t_ns) {
  switch (op) {
    case io_board_op::kEncoder: {
      int count = wiring_ ? wiring_->encoderCount(number) : 0;
      reply(std::string(kReplyFiller) + kPrompt + std::to_string(count) + kPrompt, t_ns);
      break;
    }
    case io_board_op::kDistance: {
      int reading = wiring_ ? wiring_->distanceReading(number) : 0;
      char digits[8];
      // The clamp keeps the number at six digits, which fits the buffer: 42 gives "000042", a
      // negative reading "000000".
      std::snprintf(digits, sizeof digits, "%06d", std::clamp(reading, 0, kMaxDistance));
      reply(std::string(kReplyFiller) + kPrompt + digits + kPrompt, t_ns);
      break;
    }
    default:
      break;
  }
}

void IoBoard::reply(const std::string& bytes, int64_t t_ns) {
  // With the default timing, a command completed at 0 has its first reply byte arrive at 136,806
  // ns and its second at 223,612 ns. A reply due sooner waits for lineFree_ns_, which keeps the
  // queue in time order.
  int64_t t = std::max(t_ns + timing_.latency_ns, lineFree_ns_);
  for (char ch : bytes) {
    t += timing_.byte_ns;
    auto byte = static_cast<uint8_t>(ch);
    if (garbage_random_ && garbage_random_->uniform() < garbage_rate_)
      byte = static_cast<uint8_t>(garbage_random_->below(256));
    toHost_.emplace_back(t, byte);
  }
  lineFree_ns_ = t;
}

std::optional<int64_t> IoBoard::nextByteTime() const {
  if (toHost_.empty()) return std::nullopt;
  return toHost_.front().first;
}

// Does not check the time, so the caller must compare nextByteTime first. The 0 for an empty queue
// looks like a real zero byte.
uint8_t IoBoard::takeByte() {
  if (toHost_.empty()) return 0;
  uint8_t byte = toHost_.front().second;
  toHost_.pop_front();
  return byte;
}

// lineFree_ns_ stays, so the next reply still waits out the dropped bytes' wire time.
void IoBoard::dropPendingToHost() {
  toHost_.clear();
}

// The wiring and the back doors' settings survive; only the link's state is reset.
void IoBoard::powerCycle() {
  toHost_.clear();
  line_.clear();
  command_ = 0;
  args_.clear();
  lineFree_ns_ = 0;
}

}  // namespace sim
