// Back-end selection, the board's version query, and the command runner.
#include <gtest/gtest.h>
#include <termios.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "board_line.h"
#include "fake_wiring_pi_i2c.h"
#include "kit.h"
#include "robot/command_runner.h"
#include "robot/serial.h"
#include "robot/system.h"
#include "sim/devices/io_board.h"
#include "sim/devices/pty_server.h"
#include "test_files.h"

namespace {

class System : public testing::Test {
 protected:
  void SetUp() override {
    kit::resetLink();
    fakeI2CSetupResult = -1;
    fakeI2CSetupCalls = 0;
  }
  void TearDown() override { kit::resetLink(); }

  // The board model on a pseudo-terminal, found through a USB line and usbSearch.
  void serveBoard() {
    auto server = sim::PtyServer::start(counted_);
    ASSERT_TRUE(server) << server.message();
    server_ = std::move(*server);
    kit::writeHdt("USB 1 IOBoard\n");
    kit::setUsbOutput("usb-Kit_IOBoard_01-if00:" + server_->slavePath() + "\n");
  }

  sim::IoBoard board_;
  board_line::CountedBoard counted_{board_};
  std::unique_ptr<sim::PtyServer> server_;
};

// Any descriptor for the probe's address 0x4D, 0 among them, is the direct-wired robot.
TEST_F(System, DirectWiredHardwareIsVersion8WithoutSerialTraffic) {
  for (int descriptor : {3, 0}) {
    kit::resetLink();
    fakeI2CSetupResult = descriptor;
    fakeI2CSetupCalls = 0;
    char text[20] = "untouched";
    EXPECT_EQ(OSVersionIO(text), 8) << descriptor;
    EXPECT_STREQ(text, "8.0");
    EXPECT_EQ(fakeI2CSetupAddress, 0x4D);
    EXPECT_EQ(SERType, 0);
    EXPECT_EQ(SERPathInit, 0);
    char other[20] = "other";
    EXPECT_EQ(OSVersionIO(other), 8);
    EXPECT_STREQ(other, "other");
    EXPECT_EQ(fakeI2CSetupCalls, 1);
  }
}

TEST_F(System, NoBusAndNoDeviceStillChoosesVersion7Once) {
  kit::writeHdt("USB 1 IOBoard\n");
  kit::setUsbOutput("usb-Kit_IOBoard_01-if00:/nonexistent/tty\n");
  char text[20] = "untouched";
  // The choice falls to 7 just because there is no bus. The device fails to open, so there is no
  // version text to store, and the caller's buffer keeps its content.
  auto printed = kit::printedBy([&] { EXPECT_EQ(OSVersionIO(text), 7); });
  EXPECT_EQ(printed.err, "error opening port /nonexistent/tty\n");
  EXPECT_STREQ(text, "untouched");
  EXPECT_EQ(OSInitialised, 1);
  // Made outside the capture: the remembered choice needs no second look at the bus, as the setup
  // count below confirms.
  EXPECT_EQ(OSVersionIO(text), 7);
  EXPECT_EQ(fakeI2CSetupCalls, 1);
}

TEST_F(System, FindsTheBoardOpensItAt115200AndReadsItsVersion) {
  // The project's own usbSearch, over a by-id folder whose link leads to the board.
  auto server = sim::PtyServer::start(board_);
  ASSERT_TRUE(server) << server.message();
  server_ = std::move(*server);
  // Lies beside the kit directory and not inside it, so laying out the kit does not remove it.
  std::string byId = test_files::scratchDir() + "/board-by-id";
  std::filesystem::create_directories(byId);
  std::filesystem::create_symlink(server_->slavePath(), byId + "/usb-Kit_IOBoard_01-if00");
  kit::useProjectUsbSearch(byId);
  kit::writeHdt("MOTOR 1 T\nUSB 1 IOBoard\n");
  // Set through withDevice because the server is already running the board.
  server_->withDevice([&] { board_.setVersion("3.14"); });

  char text[20] = {};
  EXPECT_EQ(OSVersionIO(text), 7);
  EXPECT_STREQ(text, "3.14");
  // The link in the folder has been followed: the table holds the terminal's own path.
  EXPECT_STREQ(USBPATH1, server_->slavePath().c_str());
  termios tio{};
  ASSERT_EQ(tcgetattr(fd, &tio), 0);
  EXPECT_EQ(cfgetospeed(&tio), B115200);
}

TEST_F(System, RefusingBoardGivesTimeoutAndDash) {
  serveBoard();
  server_->withDevice([&] { board_.setProbeAnswer(sim::ProbeAnswer::Refuse); });
  char text[20] = "untouched";
  auto printed = kit::printedBy([&] { EXPECT_EQ(OSVersionIO7(text), 2); });
  EXPECT_EQ(printed.err, "BOARD_VER: Timeout!!!\n");
  EXPECT_STREQ(text, "-");
  // Stays 0 after a timeout, so this failure is not recorded as a finished start-up.
  EXPECT_EQ(OSInitialised, 0);
}

// After the probe, the board is woken with an empty line and "O 0", then asked for "v".
TEST_F(System, VersionQuerySendsItsTextCommandsInOrder) {
  serveBoard();
  char text[20] = {};
  EXPECT_EQ(OSVersionIO7(text), 0);
  EXPECT_EQ(server_->withDevice([&] { return counted_.received; }), "\r\rO 0\rv\r");
}

struct VersionCase {
  const char* reply;  // the board's answer to "v\r"
  const char* text;   // the version text afterwards
};

class SystemVersion : public System, public testing::WithParamInterface<VersionCase> {};

TEST_P(SystemVersion, IsSanitisedToFourCharacters) {
  serveBoard();
  // A text reply for "v" takes the place of the normal version answer, framing included, so a row
  // can also leave out the closing prompt.
  server_->withDevice([&] { board_.setTextReply("v", GetParam().reply); });
  char text[20] = {};
  // The result is 0 even for the rows whose query fails: once the board has answered the probe, a
  // bad version text does not count as an error.
  kit::printedBy([&] { EXPECT_EQ(OSVersionIO7(text), 0); });
  EXPECT_STREQ(text, GetParam().text);
  EXPECT_EQ(OSInitialised, 1);
}

// Digits and the dot are kept, and whatever else stands in the four places becomes 'x': "1a.2"
// turns into "1x.2". In ">12>" the closing '>' falls in the third place and the fourth gets no
// character, so both become 'x'.
INSTANTIATE_TEST_SUITE_P(Replies, SystemVersion,
                         testing::Values(VersionCase{">1.07>", "1.07"},
                                         VersionCase{">1a.2>", "1x.2"},
                                         VersionCase{">\r- Z>", "xxxx"},
                                         // Failed queries: what the attempts left.
                                         VersionCase{">12>", "12xx"}, VersionCase{"?", "xxxx"}));

TEST(OSVersion, IsTheLayersOwn) {
  char text[8] = "zzzzzzz";
  EXPECT_EQ(OSVersion(text), 0);
  EXPECT_STREQ(text, "7.5");
}

struct ExecuteCase {
  const char* command;
  std::string output;
};

class OSExecuteOutput : public testing::TestWithParam<ExecuteCase> {};

TEST_P(OSExecuteOutput, IsTheTextWithoutItsFinalNewline) {
  // Copied into a string at once, since the returned buffer belongs to the runner and the next
  // call overwrites it.
  EXPECT_EQ(std::string(OSExecute(GetParam().command)), GetParam().output);
}

// Only one newline is removed, so "a\n\n" keeps its first. In the last case the output is 2055
// letters and a newline: the cut at 2055 already drops the newline, so no letter may be taken off
// in its place.
INSTANTIATE_TEST_SUITE_P(
    Commands, OSExecuteOutput,
    testing::Values(ExecuteCase{"printf 'one\\ntwo\\n'", "one\ntwo"}, ExecuteCase{"true", ""},
                    ExecuteCase{"printf 'a\\n\\n'", "a\n"}, ExecuteCase{"printf x", "x"},
                    // Longer than the buffer: cut at 2055 characters, the pipe still drained.
                    ExecuteCase{"head -c 1000000 /dev/zero | tr '\\0' a", std::string(2055, 'a')},
                    ExecuteCase{"head -c 2055 /dev/zero | tr '\\0' b; echo",
                                std::string(2055, 'b')}));

int openDescriptors() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                        std::filesystem::directory_iterator()));
}

// The tool runs once for every USB line at every load of the paths: each run's pipe is
// closed again, or the program runs out of descriptors.
TEST(OSExecute, EveryRunClosesItsPipe) {
  OSExecute("true");
  const int before = openDescriptors();
  for (int i = 0; i < 20; ++i) OSExecute("true");
  EXPECT_EQ(openDescriptors(), before);
}

TEST(OSExecute, EachCallOverwritesTheBuffer) {
  char* first = OSExecute("echo first");
  char* second = OSExecute("echo 2");
  // The same pointer both times, so after the second call first also reads "2". A caller that
  // needs a result for longer has to copy it.
  EXPECT_EQ(first, second);
  EXPECT_STREQ(second, "2");
}

}  // namespace
