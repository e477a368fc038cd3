// The serial line's settings as the link hands them to the terminal driver. A
// pseudo-terminal keeps 8 data bits whatever it is asked, so these settings are read here
// from a stand-in for the serial seam that records what it is given, starting from a line
// with every flag set.
#include <gtest/gtest.h>
#include <termios.h>

#include <cstring>

#include "platform/serial.h"
#include "raw_line.h"
#include "robot/serial.h"

namespace {

termios line;  // what the stand-in's line holds
int sets = 0;

void setEveryFlag() {
  std::memset(&line, 0xFF, sizeof line);
  sets = 0;
}

}  // namespace

// ---- The serial seam, standing in for the terminal driver ----------------------------------
int serialOpen(const char*, int) {
  return 3;
}
ssize_t serialRead(int, void*, size_t) {
  return 0;
}
ssize_t serialWrite(int, const void*, size_t count) {
  return static_cast<ssize_t>(count);
}
int serialClose(int) {
  return 0;
}
int serialTcgetattr(int, termios* tio) {
  *tio = line;
  return 0;
}
int serialTcsetattr(int, int, const termios* tio) {
  line = *tio;
  ++sets;
  return 0;
}
int serialTcflush(int, int) {
  return 0;
}
int serialCfsetispeed(termios* tio, speed_t speed) {
  return cfsetispeed(tio, speed);
}
int serialCfsetospeed(termios* tio, speed_t speed) {
  return cfsetospeed(tio, speed);
}

namespace {

TEST(LineSettings, RawEightDataBitsNoParityOneStopBitNoFlowControl) {
  setEveryFlag();
  ASSERT_EQ(SERSet_interface_attribs(3, B115200, 0, 0), 0);
  EXPECT_EQ(sets, 1);
  EXPECT_EQ(cfgetospeed(&line), static_cast<speed_t>(B115200));
  EXPECT_EQ(cfgetispeed(&line), static_cast<speed_t>(B115200));
  expectRawLine(line);
}

TEST(LineSettings, ParityAsGiven) {
  setEveryFlag();
  ASSERT_EQ(SERSet_interface_attribs(3, B9600, PARENB | PARODD, 0), 0);
  EXPECT_EQ(line.c_cflag & (PARENB | PARODD), static_cast<tcflag_t>(PARENB | PARODD));
  EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
}

// A blocking read waits for one byte at least; either way a read gives up after 0.5 s.
TEST(LineSettings, BlockingOrNotReadsGiveUpAfterHalfASecond) {
  for (int block : {1, 0}) {
    setEveryFlag();
    ASSERT_EQ(SERSet_blocking(3, block), 0);
    EXPECT_EQ(line.c_cc[VMIN], block) << block;
    EXPECT_EQ(line.c_cc[VTIME], 5) << block;
  }
}

}  // namespace
