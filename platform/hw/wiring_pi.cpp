// Robot back-end of wiringPiSetup, softPwmCreate and softPwmWrite.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "platform/hw/wiring_pi.h"

#include "platform/hw/gpio_chip.h"
#include "platform/hw/soft_pwm.h"
#include "platform/softPwm.h"
#include "platform/wiringPi.h"

namespace {

// The bank, once made; a signal handler finds it here without a function-local static's
// guard, which is not async-signal-safe.
std::atomic<hw::SoftPwmBank*> live_bank{nullptr};

// Both live until the process ends; the exit handler stops the PWM threads and leaves every
// motor pin low, so no motor runs on after the program.
hw::SoftPwmBank& pwmBank() {
  static hw::SoftPwmBank* const bank = [] {
    auto* made = new hw::SoftPwmBank;
    live_bank.store(made);
    return made;
  }();
  return *bank;
}

std::shared_ptr<hw::GpioChip>& headerChip() {
  static auto* const chip = new std::shared_ptr<hw::GpioChip>;
  return *chip;
}

void stopAllPwm() {
  pwmBank().stopAll();
}

}  // namespace

int hw::wiringPiSetupOn(const GpioDeviceCalls& calls) {
  static std::once_flag once;
  std::call_once(once, [&calls] {
    std::string error;
    headerChip() = hw::GpioChip::openHeaderChip(error, calls);
    if (!headerChip()) std::fprintf(stderr, "wiringPiSetup: no GPIO: %s\n", error.c_str());
    pwmBank().setOpener([chip = headerChip()](int bcm, std::string& why) {
      // Without a chip the set-up has said so already; every creation fails quietly.
      if (!chip) return std::unique_ptr<hw::GpioLine>();
      return chip->claimOutput(bcm, why);
    });
    std::atexit(stopAllPwm);
  });
  return 0;
}

int wiringPiSetup() {
  return hw::wiringPiSetupOn(hw::systemGpioCalls());
}

int softPwmCreate(int pin, int initial, int range) {
  return pwmBank().create(pin, initial, range);
}

void softPwmWrite(int pin, int value) {
  pwmBank().write(pin, value);
}

int softPwmHaltAll() {
  hw::SoftPwmBank* bank = live_bank.load();
  return bank != nullptr ? bank->haltAll() : 0;
}

void softPwmResumeAll() {
  if (hw::SoftPwmBank* bank = live_bank.load()) bank->resumeAll();
}
