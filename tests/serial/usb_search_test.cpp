// The project's usbSearch: one "<by-id name>:<device path>" line per device.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "robot/command_runner.h"
#include "test_files.h"

namespace {

std::string runUsbSearch(const std::string& dir) {
  std::string command = test_files::shellQuote(std::string(MAZE_SOURCE_DIR) + "/tools/usbSearch") +
                        " " + test_files::shellQuote(dir);
  return OSExecute(command.c_str());
}

TEST(UsbSearch, ListsEachLinkWithWhereItLeads) {
  std::string root = test_files::scratchDir() + "/lister";
  std::string byId = root + "/by-id";
  std::filesystem::create_directories(byId);
  test_files::write(root + "/ttyACM7", "");
  test_files::write(root + "/ttyUSB2", "");
  // A relative target is resolved from the link's own directory, so this leads to root/ttyACM7;
  // the next link is absolute, and both must be listed by full path.
  std::filesystem::create_symlink("../ttyACM7", byId + "/usb-Kit_IOBoard_01-if00");
  std::filesystem::create_symlink(root + "/ttyUSB2", byId + "/usb-FTDI_Cable_A1-if00-port0");
  // Nothing exists at this target, and the expected listing has no line for the link.
  std::filesystem::create_symlink(root + "/gone", byId + "/usb-Dangling_Link-if00");
  // The order is by link name, F before K, not by creation, and the last line carries no newline.
  EXPECT_EQ(runUsbSearch(byId), "usb-FTDI_Cable_A1-if00-port0:" + root + "/ttyUSB2\n" +
                                    "usb-Kit_IOBoard_01-if00:" + root + "/ttyACM7");
}

TEST(UsbSearch, NothingToListPrintsNothing) {
  std::string empty = test_files::scratchDir() + "/empty";
  std::filesystem::create_directories(empty);
  EXPECT_EQ(runUsbSearch(empty), "");
  // This directory is never created, yet the output must be just as empty.
  EXPECT_EQ(runUsbSearch(test_files::scratchDir() + "/missing"), "");
}

}  // namespace
