// The emulated GPIO chip answers as the kernel's character device does: first the robot
// back-end's own code against it (it finds the chip, claims its lines low, sets them, and a
// released line is low), then the answers the back-end never asks for but a kernel gives.
#include "sim/hil/gpio_chip_emulator.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/hw/gpio_chip.h"

namespace {

using sim::hil::EmulatedGpioChip;
using sim::hil::LineEvent;
using sim::hil::LineRow;

// A clock that stands still gives each recorded row the time 1234, so the tests can compare whole
// rows, time included, by equality.
int64_t fixedNow() {
  return 1234;
}

// Keeps the rows in the order the chip reports them. The chip is handed only a pointer to it, so
// it has to outlive the chip.
struct Heard : sim::hil::LineListener {
  std::vector<LineRow> rows;
  void lineChanged(const LineRow& row) override { rows.push_back(row); }
};

gpio_v2_line_request outputRequest(std::vector<unsigned> offsets, uint64_t first_values = 0) {
  gpio_v2_line_request r{};
  for (size_t i = 0; i < offsets.size(); ++i) r.offsets[i] = offsets[i];
  r.num_lines = static_cast<unsigned>(offsets.size());
  r.config.flags = GPIO_V2_LINE_FLAG_OUTPUT;
  r.config.num_attrs = 1;
  r.config.attrs[0].attr.id = GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES;
  r.config.attrs[0].attr.values = first_values;
  r.config.attrs[0].mask = ~uint64_t{0};
  return r;
}

gpio_v2_line_values values(uint64_t bits, uint64_t mask) {
  gpio_v2_line_values v{};
  v.bits = bits;
  v.mask = mask;
  return v;
}

// The calls the back-end makes, routed to one emulated chip: the chip is descriptor 50, a
// request's lines descriptor 100 + its slot.
class EmulatedKernel {
 public:
  // The routed calls are plain functions without an object, so they reach the chip through this
  // pointer. It is null until a test sets it, which must happen before the back-end makes its
  // first call.
  static EmulatedKernel* current;
  // Declared before the chip, so it is constructed before the chip takes its address and destroyed
  // after it.
  Heard heard;
  EmulatedGpioChip chip{fixedNow, &heard};
  std::vector<int> closed;

  static const hw::GpioDeviceCalls& calls() {
    // Inside the class these three names mean the private static functions below, not the system
    // calls of the same names.
    static constexpr hw::GpioDeviceCalls routed{open, ioctl, close};
    return routed;
  }

 private:
  static int open(const char* path, int) {
    if (std::strcmp(path, "/dev/gpiochip0") == 0) return 50;
    errno = ENOENT;
    return -1;
  }
  static int ioctl(int fd, unsigned long request, void* arg) {
    EmulatedGpioChip& chip = current->chip;
    // Stays the answer when no branch below matches, that is, for an unknown request or one sent
    // to the wrong kind of descriptor.
    int result = -ENOTTY;
    if (fd == 50 && request == GPIO_GET_CHIPINFO_IOCTL) {
      result = chip.chipInfo(*static_cast<gpiochip_info*>(arg));
    } else if (fd == 50 && request == GPIO_V2_GET_LINE_IOCTL) {
      auto& r = *static_cast<gpio_v2_line_request*>(arg);
      const int slot = chip.requestLines(r, 0);
      result = slot < 0 ? slot : 0;
      // The slot is known only after the request succeeds, so the descriptor is filled in here,
      // over the 0 passed above. Slot 0 becomes 100, clear of the chip's own 50.
      if (slot >= 0) r.fd = 100 + slot;
    } else if (fd >= 100 && request == GPIO_V2_LINE_SET_VALUES_IOCTL) {
      result = chip.setValues(fd - 100, *static_cast<gpio_v2_line_values*>(arg));
    }
    // The chip returns negative error numbers, while callers of the system call expect -1 and
    // errno: -ENOTTY becomes -1 with errno set to ENOTTY.
    if (result < 0) {
      errno = -result;
      return -1;
    }
    return result;
  }
  static int close(int fd) {
    // Closing a request's descriptor is what frees its lines; closing the chip's descriptor, 50,
    // leaves them claimed.
    if (fd >= 100) current->chip.release(fd - 100);
    current->closed.push_back(fd);
    return 0;
  }
};
EmulatedKernel* EmulatedKernel::current = nullptr;

TEST(EmulatedGpioChip, TheBackEndFindsItClaimsLinesLowAndSetsThem) {
  // Declared first and so destroyed last: whatever the back-end's objects still call while being
  // destroyed finds a living kernel behind the pointer.
  EmulatedKernel kernel;
  EmulatedKernel::current = &kernel;
  std::string error;
  auto chip = hw::GpioChip::openHeaderChip(error, EmulatedKernel::calls());
  ASSERT_NE(chip, nullptr) << error;
  auto line = chip->claimOutput(18, error);
  ASSERT_NE(line, nullptr) << error;
  EXPECT_TRUE(kernel.chip.claimed(18));
  EXPECT_EQ(kernel.chip.level(18), 0);
  line->set(1);
  EXPECT_EQ(kernel.chip.level(18), 1);
  // A second claim of a line in use is refused, as the kernel does.
  EXPECT_EQ(chip->claimOutput(18, error), nullptr);
  // Released, the line is low and free.
  line.reset();
  EXPECT_EQ(kernel.chip.level(18), 0);
  EXPECT_FALSE(kernel.chip.claimed(18));
  // Stops the test here if rows are lacking, since the checks below index the first four.
  ASSERT_GE(kernel.heard.rows.size(), 4u);
  EXPECT_EQ(kernel.heard.rows[0], (LineRow{1234, LineEvent::Claim, 18, 0}));
  EXPECT_EQ(kernel.heard.rows[1], (LineRow{1234, LineEvent::Set, 18, 1}));
  EXPECT_EQ(kernel.heard.rows[2], (LineRow{1234, LineEvent::Set, 18, 0}));
  EXPECT_EQ(kernel.heard.rows[3], (LineRow{1234, LineEvent::Release, 18, 0}));
}

TEST(EmulatedGpioChip, TellsOnlyChangesOfLevel) {
  Heard heard;
  EmulatedGpioChip chip(fixedNow, &heard);
  gpio_v2_line_request r = outputRequest({23});
  const int slot = chip.requestLines(r, 77);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(r.fd, 77);
  // From the claimed level 0, the first 1, the first 0 and the last 1 are changes; the repeated 1
  // and the repeated 0 must add no row.
  for (int level : {1, 1, 0, 0, 1}) ASSERT_EQ(chip.setValues(slot, values(level, 1)), 0);
  ASSERT_EQ(heard.rows.size(), 4u);  // the claim and three changes
  EXPECT_EQ(heard.rows.back(), (LineRow{1234, LineEvent::Set, 23, 1}));
}

TEST(EmulatedGpioChip, ARequestOfSeveralLinesSetsThoseItsMaskNames) {
  EmulatedGpioChip chip(fixedNow, nullptr);
  gpio_v2_line_request r = outputRequest({18, 27, 22}, /*first_values=*/0b010);
  const int slot = chip.requestLines(r, 5);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(chip.level(27), 1);
  ASSERT_EQ(chip.setValues(slot, values(0b101, 0b001)), 0);
  EXPECT_EQ(chip.level(18), 1);
  EXPECT_EQ(chip.level(27), 1);
  EXPECT_EQ(chip.level(22), 0);
  gpio_v2_line_values read = values(0, 0b111);
  ASSERT_EQ(chip.getValues(slot, read), 0);
  EXPECT_EQ(read.bits, 0b011u);
}

// Values in a request are logical, while level() tells the electrical state. The first value 0
// means inactive, which on an active-low line is high; setting 1 pulls it low.
TEST(EmulatedGpioChip, AnActiveLowLineIsLowWhenSetActive) {
  EmulatedGpioChip chip(fixedNow, nullptr);
  gpio_v2_line_request r = outputRequest({4});
  r.config.flags |= GPIO_V2_LINE_FLAG_ACTIVE_LOW;
  const int slot = chip.requestLines(r, 5);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(chip.level(4), 1);  // inactive
  ASSERT_EQ(chip.setValues(slot, values(1, 1)), 0);
  EXPECT_EQ(chip.level(4), 0);
}

TEST(EmulatedGpioChip, RefusesWhatTheKernelRefuses) {
  EmulatedGpioChip chip(fixedNow, nullptr);
  // The chip has 58 lines, numbered 0 to 57, so 58 is the first offset past the end.
  gpio_v2_line_request unknown = outputRequest({58});
  EXPECT_EQ(chip.requestLines(unknown, 5), -EINVAL);
  gpio_v2_line_request none = outputRequest({});
  EXPECT_EQ(chip.requestLines(none, 5), -EINVAL);
  gpio_v2_line_request both = outputRequest({3});
  both.config.flags |= GPIO_V2_LINE_FLAG_INPUT;
  EXPECT_EQ(chip.requestLines(both, 5), -EINVAL);
  gpio_v2_line_request twice = outputRequest({7, 7});
  EXPECT_EQ(chip.requestLines(twice, 5), -EBUSY);
  EXPECT_FALSE(chip.claimed(7)) << "a refused request keeps no line";

  gpio_v2_line_request input = outputRequest({9});
  // Assigned rather than or-ed in, because input and output together are refused, as shown above.
  input.config.flags = GPIO_V2_LINE_FLAG_INPUT;
  const int slot = chip.requestLines(input, 5);
  ASSERT_GE(slot, 0);
  // The slot is valid here but its line is an input, hence EPERM; once released, the same slot
  // number names no request, hence EBADF.
  EXPECT_EQ(chip.setValues(slot, values(1, 1)), -EPERM);
  chip.release(slot);
  EXPECT_EQ(chip.setValues(slot, values(1, 1)), -EBADF);
}

TEST(EmulatedGpioChip, SaysWhatItIs) {
  EmulatedGpioChip chip(fixedNow, nullptr);
  gpiochip_info info{};
  ASSERT_EQ(chip.chipInfo(info), 0);
  EXPECT_NE(std::strstr(info.label, "bcm"), nullptr);
  EXPECT_EQ(info.lines, 58u);
  gpio_v2_line_info line{};
  line.offset = 18;
  ASSERT_EQ(chip.lineInfo(line), 0);
  EXPECT_STREQ(line.name, "GPIO18");
  EXPECT_EQ(line.flags & GPIO_V2_LINE_FLAG_USED, 0u);
  line.offset = 99;
  EXPECT_EQ(chip.lineInfo(line), -EINVAL);
}

}  // namespace
