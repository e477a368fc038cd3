// The simulated serial terminal: wire time at the line's speed and the VMIN/VTIME read
// behaviour measured in simulated time, against a tiny scripted device.
#include <fcntl.h>

#include <cerrno>
#include <deque>
#include <vector>

#include "machine_fixture.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "sim/devices/serial_device.h"

namespace {

// Drives the serial calls against a scripted board on a simulated machine and checks timing,
// flushing and failures in simulated nanoseconds. A write reaches EchoDevice with an arrival time
// per byte; the board queues an echo stamped with the time it lands, and reads wait in simulated
// time for that stamp or for their timeout. The fixture attaches the board and opens the port
// before a test body runs, and rawLine() then sets the read behaviour under test.
constexpr int64_t kByte115200Ns = 86'805;  // 10 bits at 115200 baud
constexpr int64_t kMs = 1'000'000;

// Answers every byte with the same byte after a latency, unless silent.
class EchoDevice : public sim::SerialDevice {
 public:
  void hostSent(uint8_t byte, int64_t t_ns) override {
    received.push_back({byte, t_ns});
    if (silent) return;
    // A reply starts after the latency or when the previous reply has left the wire, whichever is
    // later, so replies never overlap. For arrivals at 0 and 86'805 ns the echoes land at
    // 1'086'805 and 1'173'610 ns.
    int64_t start = std::max(t_ns + latency_ns, last_ns);
    last_ns = start + kByte115200Ns;
    pending.push_back({last_ns, byte});
  }
  std::optional<int64_t> nextByteTime() const override {
    if (pending.empty()) return std::nullopt;
    return pending.front().first;
  }
  // Needs a queued byte, since front() on an empty deque is undefined; nextByteTime() tells
  // whether there is one.
  uint8_t takeByte() override {
    uint8_t b = pending.front().second;
    pending.pop_front();
    return b;
  }
  // Leaves last_ns alone, so a later echo still starts no earlier than the dropped ones would have
  // ended.
  void dropPendingToHost() override {
    pending.clear();
    ++drops;
  }

  bool silent = false;
  int64_t latency_ns = kMs;
  int64_t last_ns = 0;
  std::vector<std::pair<uint8_t, int64_t>> received;
  std::deque<std::pair<int64_t, uint8_t>> pending;
  int drops = 0;
};

int ticks = 0;
// Adds elapsed rather than 1, so ticks handed over together still count in full.
void countTick(int elapsed) {
  ticks += elapsed;
}

class SerialPortTest : public simtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // Attached before the open, because a path without a device fails with ENOENT.
    machine().attachSerialDevice("/dev/ttyACM0", board_);
    fd_ = serialOpen("/dev/ttyACM0", O_RDWR | O_NOCTTY | O_SYNC);
    ASSERT_GE(fd_, 0);
    ticks = 0;
  }
  // The line as the robot layer sets it: raw 8N1 at 115200 with the given read behaviour.
  void rawLine(int vmin, int vtime) {
    termios tio{};
    ASSERT_EQ(serialTcgetattr(fd_, &tio), 0);
    serialCfsetispeed(&tio, B115200);
    serialCfsetospeed(&tio, B115200);
    tio.c_iflag = 0;
    tio.c_oflag = 0;
    // Clearing the local flags turns off canonical mode; VMIN and VTIME take effect only without
    // it.
    tio.c_lflag = 0;
    tio.c_cc[VMIN] = static_cast<cc_t>(vmin);
    tio.c_cc[VTIME] = static_cast<cc_t>(vtime);
    ASSERT_EQ(serialTcsetattr(fd_, TCSANOW, &tio), 0);
  }
  EchoDevice board_;
  int fd_ = -1;
};

TEST_F(SerialPortTest, SilentDeviceTimesOutAfterVtimeOfSimulatedTime) {
  rawLine(0, 5);
  board_.silent = true;
  uint8_t c = 0;
  serialWrite(fd_, "\r", 1);
  int64_t start = now();
  EXPECT_EQ(serialRead(fd_, &c, 1), 0);
  int64_t waited = now() - start;
  // VTIME counts tenths of a second, so 5 means 500 ms. With VMIN 0 the timeout is a result of 0,
  // not an error.
  EXPECT_GE(waited, 500 * kMs);
  EXPECT_LT(waited, 501 * kMs);
}

TEST_F(SerialPortTest, ReadReturnsWhenTheReplyHasCrossedTheWire) {
  rawLine(0, 5);
  int64_t start = now();
  serialWrite(fd_, "A", 1);
  uint8_t c = 0;
  ASSERT_EQ(serialRead(fd_, &c, 1), 1);
  EXPECT_EQ(c, 'A');
  ASSERT_EQ(board_.received.size(), 1u);
  int64_t arrived = board_.received[0].second;
  EXPECT_GE(arrived - start, kByte115200Ns);
  EXPECT_LT(arrived - start, kByte115200Ns + 50'000);
  EXPECT_EQ(now(), arrived + kMs + kByte115200Ns) << "the read ends as the reply byte lands";
}

TEST_F(SerialPortTest, BytesOfOneWriteFollowEachOtherAtTheLineSpeed) {
  struct Case {
    speed_t speed;
    int64_t byte_ns;
  };
  // 10 bits at 9600 baud take 1'041'666.67 ns, cut to whole nanoseconds.
  for (const Case& c : {Case{B115200, kByte115200Ns}, Case{B9600, 1'041'666}}) {
    board_.received.clear();
    termios tio{};
    serialTcgetattr(fd_, &tio);
    serialCfsetospeed(&tio, c.speed);
    tio.c_oflag = 0;
    serialTcsetattr(fd_, TCSADRAIN, &tio);
    serialWrite(fd_, "xyz", 3);
    clockSleepUs(100'000);  // the device has them without another call on the line
    ASSERT_EQ(board_.received.size(), 3u);
    EXPECT_EQ(board_.received[1].second - board_.received[0].second, c.byte_ns);
    EXPECT_EQ(board_.received[2].second - board_.received[1].second, c.byte_ns);
  }
}

TEST_F(SerialPortTest, ReadBehaviourFollowsVminAndVtime) {
  // VMIN 0 VTIME 0 polls; VMIN 2 waits for two bytes; non-blocking says EAGAIN.
  rawLine(0, 0);
  uint8_t buf[4] = {};
  EXPECT_EQ(serialRead(fd_, buf, 4), 0);
  rawLine(2, 0);
  serialWrite(fd_, "pq", 2);
  int64_t start = now();
  EXPECT_EQ(serialRead(fd_, buf, 4), 2);
  // The echo of q lands at least 1 ms plus three byte times after the write begins, 1'260'415 ns;
  // the bound of 1'173'610 ns leaves one byte time of room.
  EXPECT_GE(now() - start, kMs + 2 * kByte115200Ns);
  int nb = serialOpen("/dev/ttyACM0", O_RDWR | O_NONBLOCK);
  // The read above took both echoes, so this descriptor finds nothing waiting.
  EXPECT_EQ(serialRead(nb, buf, 1), -1);
  EXPECT_EQ(errno, EAGAIN);
  // A blocking read that nothing can ever answer fails instead of hanging.
  board_.silent = true;
  rawLine(1, 0);
  serialWrite(fd_, "z", 1);
  // VMIN 1 with VTIME 0 sets no timer, and the silent board queues no reply that could end the
  // wait.
  EXPECT_EQ(serialRead(fd_, buf, 1), -1);
  EXPECT_EQ(errno, EIO);
}

TEST_F(SerialPortTest, TicksRunAtTheirOwnTimesWhileAReadWaits) {
  rawLine(0, 5);
  board_.silent = true;
  clockTickStart(countTick);
  uint8_t c;
  serialRead(fd_, &c, 1);
  EXPECT_EQ(ticks, 500);
}

TEST_F(SerialPortTest, FlushDropsWhatTheDeviceHasNotYetHandedOver) {
  rawLine(0, 5);
  serialWrite(fd_, "ab", 2);
  clockSleepUs(10'000);
  EXPECT_EQ(serialTcflush(fd_, TCIFLUSH), 0);
  EXPECT_EQ(board_.drops, 1);
  uint8_t c;
  // Silenced only now, so the two echoes did exist when the flush came; the read of 0 shows that
  // they are gone.
  board_.silent = true;
  EXPECT_EQ(serialRead(fd_, &c, 1), 0);
  EXPECT_EQ(serialTcflush(fd_, 99), -1);
}

TEST_F(SerialPortTest, FreshLineTranslatesCarriageReturnsUntilMadeRaw) {
  termios tio{};
  serialTcgetattr(fd_, &tio);
  // Only the read timing changes here; the translation flags keep their defaults.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 5;
  serialTcsetattr(fd_, TCSANOW, &tio);
  uint8_t c = 0;
  serialWrite(fd_, "\r", 1);
  ASSERT_EQ(serialRead(fd_, &c, 1), 1);
  EXPECT_EQ(c, '\n') << "ICRNL is on by default";
  serialWrite(fd_, "\n", 1);  // ONLCR sends CR LF
  clockSleepUs(10'000);
  // One CR from the first write, then CR and LF from the second.
  EXPECT_EQ(board_.received.size(), 3u);
  rawLine(0, 5);
  // Drops the unread echoes of CR and LF, which the next read would otherwise return first.
  serialTcflush(fd_, TCIOFLUSH);
  serialWrite(fd_, "\r", 1);
  ASSERT_EQ(serialRead(fd_, &c, 1), 1);
  EXPECT_EQ(c, '\r');
}

TEST_F(SerialPortTest, UnknownPathsAndClosedDescriptorsFail) {
  EXPECT_EQ(serialOpen("/dev/ttyUSB9", O_RDWR), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(serialOpen("", O_RDWR), -1);
  EXPECT_EQ(serialClose(fd_), 0);
  uint8_t c;
  EXPECT_EQ(serialRead(fd_, &c, 1), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(serialWrite(fd_, "x", 1), -1);
  termios tio{};
  EXPECT_EQ(serialTcgetattr(fd_, &tio), -1);
  EXPECT_EQ(serialClose(fd_), -1);
  fd_ = serialOpen("/dev/ttyACM0", O_RDWR);
  EXPECT_GE(fd_, 0) << "the device can be opened again";
}

}  // namespace
