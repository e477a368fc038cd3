#include "platform/hw/gpio_chip.h"

#include <gpiod.h>

#include <cerrno>
#include <cstring>

namespace hw {

namespace {

constexpr const char* kConsumer = "maze";
// Pi 0..4 and a Pi 5 on a recent kernel have the header on chip 0; older Pi 5 kernels on 4.
constexpr const char* kChipPaths[] = {"/dev/gpiochip0", "/dev/gpiochip4"};

bool isHeaderChip(gpiod_chip* chip) {
  const char* label = gpiod_chip_label(chip);
  return label != nullptr && (std::strstr(label, "bcm") != nullptr || std::strstr(label, "rp1"));
}

class GpiodOutput final : public GpioLine {
 public:
  explicit GpiodOutput(gpiod_line* line) : line_(line) {}
  // The kernel leaves a released line as it was: drive it low first.
  ~GpiodOutput() override {
    gpiod_line_set_value(line_, 0);
    gpiod_line_release(line_);
  }
  void set(int level) override { gpiod_line_set_value(line_, level != 0 ? 1 : 0); }

 private:
  gpiod_line* line_;
};

}  // namespace

std::unique_ptr<GpioChip> GpioChip::openHeaderChip(std::string& error) {
  error.clear();
  for (const char* path : kChipPaths) {
    gpiod_chip* chip = gpiod_chip_open(path);
    if (chip == nullptr) {
      if (error.empty()) error = std::string(path) + ": " + std::strerror(errno);
      continue;
    }
    if (isHeaderChip(chip)) return std::unique_ptr<GpioChip>(new GpioChip(chip));
    const char* label = gpiod_chip_label(chip);
    error = std::string(path) + " is \"" + (label != nullptr ? label : "") +
            "\", not a Raspberry Pi GPIO chip";
    gpiod_chip_close(chip);
  }
  return nullptr;
}

GpioChip::~GpioChip() {
  gpiod_chip_close(chip_);
}

std::unique_ptr<GpioLine> GpioChip::claimOutput(int offset, std::string& error) {
  gpiod_line* line = gpiod_chip_get_line(chip_, static_cast<unsigned>(offset));
  if (line == nullptr || gpiod_line_request_output(line, kConsumer, 0) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<GpiodOutput>(line);
}

}  // namespace hw
