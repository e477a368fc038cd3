// The GPIO back-end against a fake kernel that answers the character device's ioctls as the
// kernel does: which chip is taken, what a line request asks for, what setting a line
// sends, and what a release leaves behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/gpio.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/hw/gpio_chip.h"
#include "platform/hw/wiring_pi.h"
#include "platform/softPwm.h"

namespace {

// What one line request asked for, copied out of the ioctl's argument so that it can be checked
// after the call.
struct LineRequest {
  unsigned num_lines = 0;
  unsigned offset = 0;
  std::string consumer;
  uint64_t flags = 0;
  std::optional<uint64_t> first_values;  // the output-values attribute, when given
  uint64_t first_values_mask = 0;
};

struct LevelSet {
  int fd;
  uint64_t bits, mask;
  bool operator==(const LevelSet&) const = default;
};

// Stands in for the kernel through a table of three plain functions. They carry no object pointer,
// so they work on current, which must point to a live FakeKernel whenever the code under test
// opens, sets or closes something.
class FakeKernel {
 public:
  std::map<std::string, std::string> chips;  // path -> label; a missing path gives ENOENT
  int refuse_requests = 0;                   // errno for every line request, 0: grant
  // Holds chip and line descriptors alike, so a leak of either kind shows.
  std::set<int> open_fds;
  std::vector<std::string> opened_paths;
  std::map<int, LineRequest> requests;  // by the line descriptor handed out
  std::vector<LevelSet> sets;
  std::atomic<int> last_level{-1};  // for a PWM thread's sets, read from another thread

  static FakeKernel* current;
  static const hw::GpioDeviceCalls& calls() {
    static constexpr hw::GpioDeviceCalls fake{fakeOpen, fakeIoctl, fakeClose};
    return fake;
  }

 private:
  // Chips and lines share one rising counter and numbers are not reused, so the descriptor order
  // in requests is the order of the claims.
  int next_fd_ = 40;
  std::map<int, std::string> chip_of_fd_;

  static int fakeOpen(const char* path, int flags) {
    FakeKernel& k = *current;
    EXPECT_EQ(flags & O_ACCMODE, O_RDWR) << path;
    EXPECT_NE(flags & O_CLOEXEC, 0) << "the usbSearch shell must not inherit " << path;
    // Recorded before the lookup, so failed attempts count in the probing order too.
    k.opened_paths.push_back(path);
    if (!k.chips.count(path)) {
      errno = ENOENT;
      return -1;
    }
    const int fd = k.next_fd_++;
    k.open_fds.insert(fd);
    k.chip_of_fd_[fd] = path;
    return fd;
  }

  static int fakeClose(int fd) {
    FakeKernel& k = *current;
    // Only open_fds forgets the descriptor; requests keeps its entry for checks after a release.
    EXPECT_EQ(k.open_fds.erase(fd), 1u) << "closed twice or never opened: " << fd;
    return 0;
  }

  static int fakeIoctl(int fd, unsigned long request, void* arg) {
    FakeKernel& k = *current;
    // Comes first because chip_of_fd_ and requests keep closed descriptors; without it, an ioctl
    // after the close would succeed.
    if (!k.open_fds.count(fd)) {
      errno = EBADF;
      return -1;
    }
    if (request == GPIO_GET_CHIPINFO_IOCTL && k.chip_of_fd_.count(fd)) {
      auto* info = static_cast<gpiochip_info*>(arg);
      const std::string& label = k.chips[k.chip_of_fd_[fd]];
      std::memcpy(info->label, label.c_str(), std::min(label.size() + 1, sizeof info->label));
      info->lines = 54;
      return 0;
    }
    if (request == GPIO_V2_GET_LINE_IOCTL && k.chip_of_fd_.count(fd)) {
      if (k.refuse_requests != 0) {
        errno = k.refuse_requests;
        return -1;
      }
      auto* r = static_cast<gpio_v2_line_request*>(arg);
      LineRequest seen;
      seen.num_lines = r->num_lines;
      seen.offset = r->offsets[0];
      // A full consumer field need not end in a zero, so the length is bounded by the field.
      seen.consumer.assign(r->consumer, strnlen(r->consumer, sizeof r->consumer));
      seen.flags = r->config.flags;
      for (unsigned i = 0; i < r->config.num_attrs; ++i) {
        if (r->config.attrs[i].attr.id == GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES) {
          seen.first_values = r->config.attrs[i].attr.values;
          seen.first_values_mask = r->config.attrs[i].mask;
        }
      }
      // The new line descriptor goes back inside the request structure; the return value is only a
      // status.
      r->fd = k.next_fd_++;
      k.open_fds.insert(r->fd);
      k.requests[r->fd] = seen;
      return 0;
    }
    if (request == GPIO_V2_LINE_SET_VALUES_IOCTL && k.requests.count(fd)) {
      const auto* v = static_cast<gpio_v2_line_values*>(arg);
      k.sets.push_back({fd, v->bits, v->mask});
      k.last_level = static_cast<int>(v->bits & 1);
      return 0;
    }
    // Also the answer to a line ioctl on a chip descriptor, or a chip ioctl on a line descriptor.
    errno = ENOTTY;
    return -1;
  }
};

FakeKernel* FakeKernel::current = nullptr;

// Installs kernel_ for the whole test. A chip or line local to a test body is destroyed before the
// fixture, so its close still reaches this kernel.
class GpioChipTest : public testing::Test {
 protected:
  GpioChipTest() { FakeKernel::current = &kernel_; }
  ~GpioChipTest() override { FakeKernel::current = nullptr; }

  std::unique_ptr<hw::GpioChip> open(std::string& error) {
    return hw::GpioChip::openHeaderChip(error, FakeKernel::calls());
  }
  std::unique_ptr<hw::GpioChip> openPi4() {
    kernel_.chips["/dev/gpiochip0"] = "pinctrl-bcm2711";
    std::string error;
    auto chip = open(error);
    EXPECT_TRUE(chip) << error;
    return chip;
  }

  FakeKernel kernel_;
};

TEST_F(GpioChipTest, TakesTheChipThatCarriesTheHeader) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> chips;
    std::vector<std::string> opened;  // in order
    const char* error;                // empty: a chip was taken
  };
  // The Pi 3 case also offers an accepted label on gpiochip4, to show that probing stops at the
  // first match. When both paths fail, the expected error is the one about gpiochip0.
  const Case cases[] = {
      {"Pi 4", {{"/dev/gpiochip0", "pinctrl-bcm2711"}}, {"/dev/gpiochip0"}, ""},
      {"Pi 3",
       {{"/dev/gpiochip0", "pinctrl-bcm2835"}, {"/dev/gpiochip4", "pinctrl-rp1"}},
       {"/dev/gpiochip0"},
       ""},
      {"Pi 5, recent kernel", {{"/dev/gpiochip0", "pinctrl-rp1"}}, {"/dev/gpiochip0"}, ""},
      {"Pi 5, older kernel",
       {{"/dev/gpiochip0", "gpio-brcmstb@107d508500"}, {"/dev/gpiochip4", "pinctrl-rp1"}},
       {"/dev/gpiochip0", "/dev/gpiochip4"},
       ""},
      {"no chip",
       {},
       {"/dev/gpiochip0", "/dev/gpiochip4"},
       "/dev/gpiochip0: No such file or directory"},
      {"another board",
       {{"/dev/gpiochip0", "gpio-mockup-A"}},
       {"/dev/gpiochip0", "/dev/gpiochip4"},
       "/dev/gpiochip0 is \"gpio-mockup-A\", not a Raspberry Pi GPIO chip"},
  };
  for (const Case& c : cases) {
    FakeKernel kernel;
    kernel.chips = c.chips;
    FakeKernel::current = &kernel;
    // The leftover text shows whether success empties the error.
    std::string error = "stale";
    auto chip = open(error);
    EXPECT_EQ(kernel.opened_paths, c.opened) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_EQ(chip != nullptr, std::string(c.error).empty()) << c.what;
    EXPECT_EQ(kernel.open_fds.size(), chip ? 1u : 0u) << c.what << ": a chip passed over is closed";
    chip.reset();
    EXPECT_TRUE(kernel.open_fds.empty()) << c.what << ": the chip closes with its object";
  }
  // The loop's kernels are gone, so current must not keep pointing at the last of them.
  FakeKernel::current = &kernel_;
}

TEST_F(GpioChipTest, AClaimedLineIsAnOutputOfOursThatStartsLow) {
  auto chip = openPi4();
  std::string error;
  auto line = chip->claimOutput(18, error);
  ASSERT_TRUE(line) << error;
  ASSERT_EQ(kernel_.requests.size(), 1u);
  const LineRequest& r = kernel_.requests.begin()->second;
  EXPECT_EQ(r.num_lines, 1u);
  EXPECT_EQ(r.offset, 18u) << "the offset is the BCM number";
  EXPECT_EQ(r.consumer, "maze");
  EXPECT_EQ(r.flags, GPIO_V2_LINE_FLAG_OUTPUT) << "a plain push-pull output, active high";
  ASSERT_TRUE(r.first_values.has_value()) << "the first level is part of the request";
  // Only bits selected by the mask count: bit 0 under mask 1 is the level of the single line.
  EXPECT_EQ(*r.first_values & r.first_values_mask, 0u);
  EXPECT_EQ(r.first_values_mask, 1u);
  EXPECT_TRUE(kernel_.sets.empty()) << "no level set before the PWM asks";
}

TEST_F(GpioChipTest, SettingALineIsOneIoctlOnItsOwnDescriptor) {
  auto chip = openPi4();
  std::string error;
  auto a = chip->claimOutput(18, error);
  auto b = chip->claimOutput(27, error);
  ASSERT_TRUE(a && b) << error;
  // The map is sorted by descriptor, and the first claim got the lower one.
  const int fd_a = kernel_.requests.begin()->first;
  const int fd_b = std::next(kernel_.requests.begin())->first;
  a->set(1);
  b->set(1);
  a->set(0);
  b->set(5);  // any non-zero level is high
  // Both lines use bit 0 with mask 1: bits number the lines within a request, not the offsets 18
  // and 27.
  const std::vector<LevelSet> expected = {{fd_a, 1, 1}, {fd_b, 1, 1}, {fd_a, 0, 1}, {fd_b, 1, 1}};
  EXPECT_EQ(kernel_.sets, expected);
}

TEST_F(GpioChipTest, AReleasedLineIsDrivenLowBeforeItIsClosed) {
  auto chip = openPi4();
  std::string error;
  auto line = chip->claimOutput(23, error);
  ASSERT_TRUE(line) << error;
  const int fd = kernel_.requests.begin()->first;
  line->set(1);
  line.reset();
  ASSERT_FALSE(kernel_.sets.empty());
  // The fake refuses a closed descriptor without recording the set, so a low level as the last
  // entry proves the line was driven before the close.
  EXPECT_EQ(kernel_.sets.back(), (LevelSet{fd, 0, 1}));
  EXPECT_EQ(kernel_.open_fds.count(fd), 0u);
}

TEST_F(GpioChipTest, ARefusedClaimSaysWhy) {
  auto chip = openPi4();
  kernel_.refuse_requests = EBUSY;
  std::string error;
  EXPECT_FALSE(chip->claimOutput(18, error));
  EXPECT_EQ(error, std::strerror(EBUSY));
  EXPECT_EQ(kernel_.open_fds.size(), 1u) << "only the chip is open";
}

// The set-up registers the exit hook that stops the PWM threads: a motor line a running
// program holds high is low once the process has ended, and no thread sets it again.
TEST(WiringPiExit, TheExitHookStopsThePwmAndLeavesItsLineLow) {
  // The block runs in a child process, so its exit hooks do not touch the other tests. Hooks run
  // in reverse order of registration: the PWM stop first, then the one that prints the last level.
  // The kernel is static and built before both, so it outlives them. A duty of 100 out of 100 asks
  // for a steady high, so the closing 0 has to come from the stop. Exit code 98 means the PWM was
  // not created, 97 that the line was not seen high.
  EXPECT_EXIT(
      {
        static FakeKernel kernel;
        kernel.chips["/dev/gpiochip0"] = "pinctrl-bcm2711";
        FakeKernel::current = &kernel;
        // Registered before the set-up's hook, so it runs after it.
        std::atexit([] { std::fprintf(stderr, "line %d at the end\n", kernel.last_level.load()); });
        hw::wiringPiSetupOn(FakeKernel::calls());
        if (softPwmCreate(1, 100, 100) != 0) std::exit(98);
        for (int i = 0; i < 5000 && kernel.last_level.load() != 1; ++i) {
          // Waits up to about 5 seconds for the PWM thread to raise the line; without a high level
          // first, a low one at the end would prove nothing.
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::exit(kernel.last_level.load() == 1 ? 0 : 97);
      },
      testing::ExitedWithCode(0), "line 0 at the end\n$");
}

}  // namespace
