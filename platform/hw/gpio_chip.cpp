#include "platform/hw/gpio_chip.h"

#include <fcntl.h>
#include <linux/gpio.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hw {

namespace {

constexpr char kConsumer[] = "maze";
static_assert(sizeof kConsumer <= GPIO_MAX_NAME_SIZE);
// Pi 0..4 and a Pi 5 on a recent kernel have the header on chip 0; older Pi 5 kernels on 4.
constexpr const char* kChipPaths[] = {"/dev/gpiochip0", "/dev/gpiochip4"};

int systemOpen(const char* path, int flags) {
  return ::open(path, flags);
}
int systemIoctl(int fd, unsigned long request, void* arg) {
  return ::ioctl(fd, request, arg);
}
int systemClose(int fd) {
  return ::close(fd);
}

bool isHeaderChip(const gpiochip_info& info) {
  return std::strstr(info.label, "bcm") != nullptr || std::strstr(info.label, "rp1") != nullptr;
}

std::string errnoText() {
  return std::strerror(errno);
}

// One line of a request of its own: each PWM thread sets its line on its own descriptor.
class CdevOutput final : public GpioLine {
 public:
  CdevOutput(int fd, const GpioDeviceCalls& calls) : fd_(fd), calls_(&calls) {}
  // The kernel keeps a released line's level: drive it low first.
  ~CdevOutput() override {
    set(0);
    calls_->close(fd_);
  }
  // One ioctl and nothing else, so a signal handler may call it.
  void set(int level) override {
    gpio_v2_line_values values{};
    values.bits = level != 0 ? 1 : 0;
    values.mask = 1;
    calls_->ioctl(fd_, GPIO_V2_LINE_SET_VALUES_IOCTL, &values);
  }

 private:
  int fd_;
  const GpioDeviceCalls* calls_;
};

}  // namespace

const GpioDeviceCalls& systemGpioCalls() {
  static constexpr GpioDeviceCalls calls{systemOpen, systemIoctl, systemClose};
  return calls;
}

std::unique_ptr<GpioChip> GpioChip::openHeaderChip(std::string& error,
                                                   const GpioDeviceCalls& calls) {
  error.clear();
  for (const char* path : kChipPaths) {
    const int fd = calls.open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
      if (error.empty()) error = std::string(path) + ": " + errnoText();
      continue;
    }
    gpiochip_info info{};
    if (calls.ioctl(fd, GPIO_GET_CHIPINFO_IOCTL, &info) != 0) {
      error = std::string(path) + ": " + errnoText();
    } else {
      info.label[sizeof info.label - 1] = '\0';
      if (isHeaderChip(info)) {
        error.clear();
        return std::unique_ptr<GpioChip>(new GpioChip(fd, calls));
      }
      error = std::string(path) + " is \"" + info.label + "\", not a Raspberry Pi GPIO chip";
    }
    calls.close(fd);
  }
  return nullptr;
}

GpioChip::~GpioChip() {
  calls_->close(fd_);
}

std::unique_ptr<GpioLine> GpioChip::claimOutput(int offset, std::string& error) {
  gpio_v2_line_request request{};
  request.offsets[0] = static_cast<__u32>(offset);
  request.num_lines = 1;
  std::memcpy(request.consumer, kConsumer, sizeof kConsumer);
  request.config.flags = GPIO_V2_LINE_FLAG_OUTPUT;
  // The first level is part of the request, so the line never shows another one.
  request.config.num_attrs = 1;
  request.config.attrs[0].attr.id = GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES;
  request.config.attrs[0].attr.values = 0;
  request.config.attrs[0].mask = 1;
  if (calls_->ioctl(fd_, GPIO_V2_GET_LINE_IOCTL, &request) != 0) {
    error = errnoText();
    return nullptr;
  }
  if (request.fd <= 0) {
    error = "the kernel gave no line descriptor";
    return nullptr;
  }
  return std::make_unique<CdevOutput>(request.fd, *calls_);
}

}  // namespace hw
