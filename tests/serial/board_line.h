// The IO-board model served on a pseudo-terminal, which serial interface 1 finds through the
// tests' kit: a fixture for the suites that run the real termios path.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit.h"
#include "sim/devices/io_board.h"
#include "sim/devices/pty_server.h"

namespace board_line {

// The board as the line reaches it, keeping every byte it receives, counting the carriage
// returns among them (each probe is one) and the host's discards of its unread input.
class CountedBoard : public sim::SerialDevice {
 public:
  explicit CountedBoard(sim::IoBoard& board) : board_(board) {}
  void hostSent(uint8_t byte, int64_t t_ns) override {
    received += static_cast<char>(byte);
    returns += byte == '\r';
    board_.hostSent(byte, t_ns);
  }
  std::optional<int64_t> nextByteTime() const override { return board_.nextByteTime(); }
  uint8_t takeByte() override { return board_.takeByte(); }
  void dropPendingToHost() override {
    ++discards;
    board_.dropPendingToHost();
  }

  std::string received;
  int returns = 0;
  int discards = 0;

 private:
  sim::IoBoard& board_;
};

class BoardLine : public testing::Test {
 protected:
  void SetUp() override {
    kit::resetLink();
    auto server = sim::PtyServer::start(counted_);
    ASSERT_TRUE(server) << server.message();
    server_ = std::move(*server);
    kit::writeHdt("USB 1 IOBoard\n");
    kit::setUsbOutput("usb-Kit_IOBoard_01-if00:" + server_->slavePath() + "\n");
  }
  void TearDown() override {
    kit::resetLink();
    server_.reset();
  }

  template <class F>
  decltype(auto) onBoard(F&& f) {
    return server_->withDevice(f);
  }

  sim::IoBoard board_;
  CountedBoard counted_{board_};
  std::unique_ptr<sim::PtyServer> server_;
};

}  // namespace board_line
