// Finding the serial devices: USB lines of the description file against usbSearch's output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "kit.h"
#include "robot/serial.h"

namespace {

// The path table and its loaded flag are globals, so they are cleared on both sides of each test.
// A table left loaded would keep the next test's files from being read.
class SerialPaths : public testing::Test {
 protected:
  void SetUp() override { kit::resetLink(); }
  void TearDown() override { kit::resetLink(); }
};

struct MatchCase {
  const char* output;
  const char* path;  // expected USBPATH1
};

class SerialPathMatch : public SerialPaths, public testing::WithParamInterface<MatchCase> {};

TEST_P(SerialPathMatch, TakesThePathAfterTheWholeWordName) {
  kit::writeHdt("USB 1 IOBoard\n");
  kit::setUsbOutput(GetParam().output);
  EXPECT_EQ(SERGetPaths(), 0);
  EXPECT_STREQ(USBPATH1, GetParam().path);
  EXPECT_EQ(SERPathInit, 1);
}

// "/dev/ttyACM0" is interface 1's default, so in these rows it means that nothing matched. The
// name must stand between separators, and a colon directly after it does not count as one. The
// path starts after the colons that follow and ends at the next colon or line end: "usb IOBoard
// x:/dev/ttyS9:extra" gives "/dev/ttyS9".
INSTANTIATE_TEST_SUITE_P(
    Outputs, SerialPathMatch,
    testing::Values(MatchCase{"usb-Kit_IOBoard_01-if00:/dev/ttyACM3\n", "/dev/ttyACM3"},
                    MatchCase{"IOBoard-x:/dev/ttyUSB1", "/dev/ttyUSB1"},
                    MatchCase{"usb-Other_Thing-if00:/dev/ttyACM1\n"
                              "usb-Kit_IOBoard_01-if00:/dev/ttyACM2\n",
                              "/dev/ttyACM2"},
                    MatchCase{"usb IOBoard x:/dev/ttyS9:extra\n", "/dev/ttyS9"},
                    MatchCase{"a--__IOBoard__b::/dev/ttyS8\n", "/dev/ttyS8"},
                    // Not a whole word, not followed by a separator, wrong case.
                    MatchCase{"usb-Kit_IOBoardX_01-if00:/dev/ttyACM3\n", "/dev/ttyACM0"},
                    MatchCase{"usb-Kit_IOBoard:/dev/ttyACM3\n", "/dev/ttyACM0"},
                    MatchCase{"usb-Kit_ioboard_01:/dev/ttyACM3\n", "/dev/ttyACM0"},
                    // No path after the name.
                    MatchCase{"usb-Kit_IOBoard-if00\n", "/dev/ttyACM0"},
                    MatchCase{"usb-Kit_IOBoard-if00:", "/dev/ttyACM0"},
                    MatchCase{"", "/dev/ttyACM0"}));

TEST_F(SerialPaths, WithoutUsbLinesOnlyInterfaceOneHasAPath) {
  kit::writeHdt("MOTOR 1 T\n");
  EXPECT_EQ(SERGetPaths(), 0);
  EXPECT_STREQ(USBPATH1, "/dev/ttyACM0");
  EXPECT_STREQ(USBPATH2, "");
  EXPECT_EQ(kit::toolRuns(), 0);
  // Interface 2 has no default, so the open is tried with an empty path and the message ends in a
  // blank. SERType still becomes 2, although the open failed.
  auto printed = kit::printedBy([] { EXPECT_EQ(SERInit(2, 115200, 0), 1); });
  EXPECT_EQ(printed.err, "error opening port \n");
  EXPECT_EQ(SERType, 2);
}

TEST_F(SerialPaths, LaterLineForAnInterfaceWinsWhenItsNameIsFound) {
  // "Second" replaces "First" for interface 2. "Missing" is not in the output, so interface 3
  // keeps the path from the line before it.
  kit::writeHdt("USB 2 First\nUSB 2 Second\nUSB 3 Second\nUSB 3 Missing\n");
  kit::setUsbOutput("x-First-y:/dev/first\nx-Second-y:/dev/second\n");
  EXPECT_EQ(SERGetPaths(), 0);
  EXPECT_STREQ(USBPATH2, "/dev/second");
  EXPECT_STREQ(USBPATH3, "/dev/second");
  EXPECT_EQ(kit::toolRuns(), 4);  // once for every USB line
}

TEST_F(SerialPaths, BadInterfaceNumberStopsTheLoadAndTheNextOpenLoadsAgain) {
  kit::writeHdt("USB 2 A\nUSB 7 B\nUSB 3 A\n");
  kit::setUsbOutput("x-A-y:/dev/a\n");
  auto printed = kit::printedBy([] { EXPECT_EQ(SERGetPaths(), 1); });
  EXPECT_EQ(printed.out, "Invalid usb port number (1-4)");
  EXPECT_STREQ(USBPATH2, "/dev/a");
  // The line for interface 3 comes after the bad one and is never reached.
  EXPECT_STREQ(USBPATH3, "");
  EXPECT_EQ(SERPathInit, 0);
  // The tool has already run for the bad line when its number is refused, so the count is 2 and
  // not 1.
  EXPECT_EQ(kit::toolRuns(), 2);

  // The failed load left SERPathInit at 0, so the open goes through the same lines again: two more
  // runs and the same stop.
  kit::printedBy([] { SERInit(1, 115200, 0); });
  EXPECT_EQ(kit::toolRuns(), 4);
  EXPECT_EQ(SERPathInit, 0);
}

class SerialBadInterface : public SerialPaths, public testing::WithParamInterface<const char*> {};

TEST_P(SerialBadInterface, IsReported) {
  kit::writeHdt(GetParam());
  kit::setUsbOutput("x-A-y:/dev/a\n");
  auto printed = kit::printedBy([] { EXPECT_EQ(SERGetPaths(), 1); });
  EXPECT_EQ(printed.out, "Invalid usb port number (1-4)");
}

// 4294967297 is 2^32 + 1 and would pass for interface 1 if it were cut to 32 bits. In the last
// line a tab stands where a blank is needed, so no valid number is found.
INSTANTIATE_TEST_SUITE_P(Lines, SerialBadInterface,
                         testing::Values("USB\n", "USB 0 A\n", "USB 5 A\n", "USB x A\n",
                                         "USB -1 A\n", "USB 4294967297 A\n", "USB\t1 A\n"));

// Each load starts interface 1 from its default device: a path found by a load that then
// failed is not kept by the next load, which finds nothing for it.
TEST_F(SerialPaths, EveryLoadStartsInterfaceOneFromItsDefault) {
  kit::writeHdt("USB 1 A\nUSB 7 B\n");
  kit::setUsbOutput("x-A-y:/dev/a\n");
  kit::printedBy([] { EXPECT_EQ(SERGetPaths(), 1); });
  ASSERT_STREQ(USBPATH1, "/dev/a");
  ASSERT_EQ(SERPathInit, 0);

  kit::writeHdt("USB 1 A\n");
  kit::setUsbOutput("x-Other-y:/dev/other\n");
  EXPECT_EQ(SERGetPaths(), 0);
  EXPECT_STREQ(USBPATH1, "/dev/ttyACM0");
}

TEST_F(SerialPaths, LineWithoutNameKeepsThePathButRunsTheTool) {
  // The kind is the first three characters: "USBX" is a USB line too.
  kit::writeHdt("USB 1\nUSBX 2 A\n");
  kit::setUsbOutput("x-A-y:/dev/a\n");
  EXPECT_EQ(SERGetPaths(), 0);
  EXPECT_STREQ(USBPATH1, "/dev/ttyACM0");
  EXPECT_STREQ(USBPATH2, "/dev/a");
  // The line without a name is counted too: the tool runs before the missing name matters.
  EXPECT_EQ(kit::toolRuns(), 2);
}

TEST_F(SerialPaths, MissingDescriptionFile) {
  kit::removeHdt();
  auto printed = kit::printedBy([] { EXPECT_EQ(SERGetPaths(), 1); });
  EXPECT_EQ(printed.err, "No HDT file present");
  // The default is in place even though the load failed, so interface 1 still has a path to try.
  EXPECT_STREQ(USBPATH1, "/dev/ttyACM0");
  EXPECT_EQ(SERPathInit, 0);
}

TEST_F(SerialPaths, LoadedPathsAreNotLoadedAgain) {
  kit::writeHdt("USB 1 A\n");
  kit::setUsbOutput("x-A-y:/dev/a\n");
  EXPECT_EQ(SERGetPaths(), 0);
  // 1 here means that the table was already loaded, though a failed load returns the same value.
  // Callers can tell the two apart by SERPathInit.
  EXPECT_EQ(SERGetPaths(), 1);
  EXPECT_EQ(kit::toolRuns(), 1);
}

TEST_F(SerialPaths, ToolCommandIsQuotedForTheShell) {
  // The kit directory's name holds blanks, a quote, ';' and "$(touch pwned)".
  kit::writeHdt("USB 1 A\n");
  kit::setUsbOutput("x-A-y:/dev/a\n");
  // A file left by an earlier run would make the last check fail for the wrong reason.
  std::filesystem::remove("pwned");
  EXPECT_EQ(SERGetPaths(), 0);
  EXPECT_EQ(kit::toolRuns(), 1);
  EXPECT_STREQ(USBPATH1, "/dev/a");
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

// The path table holds 255 characters a path, and the open works on a copy of 99.
TEST_F(SerialPaths, PathLimitsHoldAtTheirExactLengths) {
  struct Case {
    size_t length;
    bool in_table;  // the found path is kept
    bool opened;    // the open is tried (and fails: there is no such device)
  };
  for (const Case c : {Case{255, true, false}, Case{256, false, false}, Case{99, true, true},
                       Case{100, true, false}}) {
    kit::resetLink();
    const std::string path = "/nonexistent/" + std::string(c.length - 13, 'p');
    ASSERT_EQ(path.size(), c.length);
    kit::writeHdt("USB 1 A\n");
    kit::setUsbOutput("x-A-y:" + path + "\n");
    auto loaded = kit::printedBy([] { EXPECT_EQ(SERGetPaths(), 0); });
    EXPECT_EQ(std::string(USBPATH1), c.in_table ? path : "/dev/ttyACM0") << c.length;
    EXPECT_EQ(loaded.err.find("too long") != std::string::npos, !c.in_table) << c.length;
    if (!c.in_table) continue;  // the default device is not for a test to open

    auto printed = kit::printedBy([] { EXPECT_EQ(SERInit(1, 115200, 0), 1); });
    EXPECT_EQ(printed.err.find("error opening port " + path + "\n") != std::string::npos, c.opened)
        << c.length << ": " << printed.err;
    EXPECT_EQ(printed.err.find("too long") != std::string::npos, !c.opened) << c.length;
  }
}

TEST_F(SerialPaths, OverlongPathsAreRefusedNeverOverrun) {
  // 5 + 300 = 305 characters, more than the 255 and a terminator that a 256-byte table entry can
  // hold. The line is skipped with a message, the default stays, and the load still succeeds.
  std::string tableLong = "/dev/" + std::string(300, 'p');
  kit::writeHdt("USB 1 A\n");
  kit::setUsbOutput("x-A-y:" + tableLong + "\n");
  auto printed = kit::printedBy([] { EXPECT_EQ(SERGetPaths(), 0); });
  EXPECT_STREQ(USBPATH1, "/dev/ttyACM0");
  EXPECT_NE(printed.err.find("too long"), std::string::npos);

  // Fits the table, not the open's 99-character copy.
  kit::resetLink();
  // 5 + 150 = 155 characters: the table takes the path whole, and the refusal comes only when
  // SERInit goes to open it.
  std::string openLong = "/dev/" + std::string(150, 'p');
  // Written again because resetLink() has just emptied the kit directory.
  kit::writeHdt("USB 1 A\n");
  kit::setUsbOutput("x-A-y:" + openLong + "\n");
  printed = kit::printedBy([] { EXPECT_EQ(SERInit(1, 115200, 0), 1); });
  EXPECT_EQ(std::string(USBPATH1), openLong);
  EXPECT_NE(printed.err.find("too long"), std::string::npos);
  EXPECT_LT(fd, 0);
  // As with other failed opens, the interface is recorded as current while fd stays negative.
  EXPECT_EQ(SERType, 1);
}

}  // namespace
