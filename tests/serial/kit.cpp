/*
 * Gives the serial tests a throwaway robot kit on disk and puts the link's global state back
 * between tests. A global environment points ROBOT_KIT_DIR at the kit before the first test, and
 * the kit's usbSearch is a small script that logs each run and prints whatever the test stored.
 * Resetting the link also lays the kit out anew, so a test must reset first and write its files
 * afterwards.
 */
#include "kit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "robot/serial.h"
#include "robot/system.h"
#include "test_files.h"

namespace kit {

namespace {

// Each run adds one line to "runs", which toolRuns() counts. Without a usb_output file the script
// prints nothing and still succeeds.
const char* const kFakeUsbSearch =
    "#!/bin/sh\n"
    "here=$(dirname \"$0\")\n"
    "echo run >> \"$here/runs\"\n"
    "cat \"$here/usb_output\" 2>/dev/null\n"
    "exit 0\n";

std::string binDir() {
  return dir() + "/bin";
}

void layOut() {
  std::filesystem::remove_all(dir());
  test_files::write(binDir() + "/usbSearch", kFakeUsbSearch, true);
}

class KitEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    setenv("ROBOT_KIT_DIR", dir().c_str(), 1);
    layOut();
  }
};

// Registered during static initialisation, before the tests are run. GoogleTest takes ownership
// and deletes the object.
[[maybe_unused]] const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new KitEnvironment);

}  // namespace

std::string dir() {
  return test_files::scratchDir() + "/kit $(touch pwned) 'q';x";
}

std::string hdtPath() {
  return binDir() + "/hdt.txt";
}

void writeHdt(const std::string& text) {
  test_files::write(hdtPath(), text);
}

void removeHdt() {
  std::filesystem::remove(hdtPath());
}

void setUsbOutput(const std::string& text) {
  test_files::write(binDir() + "/usb_output", text);
}

// This script writes no "runs" line and ignores usb_output, so toolRuns() and setUsbOutput() have
// no effect on it.
void useProjectUsbSearch(const std::string& byIdDir) {
  std::string script = "#!/bin/sh\nexec " +
                       test_files::shellQuote(std::string(MAZE_SOURCE_DIR) + "/tools/usbSearch") +
                       " " + test_files::shellQuote(byIdDir) + "\n";
  test_files::write(binDir() + "/usbSearch", script, true);
}

int toolRuns() {
  std::string runs = test_files::read(binDir() + "/runs");
  int count = 0;
  for (char ch : runs) count += ch == '\n';
  return count;
}

void resetLink() {
  // Closing has to come before fd is overwritten, or the descriptor would leak from test to test.
  if (fd >= 0) close(fd);
  fd = -1;
  SERType = 0;
  SERPathInit = 0;
  for (char* path : {USBPATH1, USBPATH2, USBPATH3, USBPATH4}) std::memset(path, 0, 256);
  std::memset(SERBaud, 0, sizeof SERBaud);
  std::memset(SERHandshake, 0, sizeof SERHandshake);
  OSInitialised = 0;
  OSVersionNUM = 0;
  layOut();
}

void startCapture() {
  // Empties the stdio buffers first, so that text printed earlier does not end up in the capture.
  std::fflush(nullptr);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
}

Printed endCapture() {
  std::fflush(nullptr);
  Printed printed;
  printed.out = testing::internal::GetCapturedStdout();
  printed.err = testing::internal::GetCapturedStderr();
  return printed;
}

}  // namespace kit
