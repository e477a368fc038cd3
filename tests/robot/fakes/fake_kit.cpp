/*
 * Gives robot tests a private kit directory and simulated wheels. Before main, a temporary
 * directory is made and exported through ROBOT_KIT_DIR, where the description file can then be
 * written or removed. countPulsesFromPwm hooks the virtual clock so that each tick turns PWM duty
 * into counter pulses and signed travel.
 */
#include "fake_kit.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fake_clock.h"
#include "fake_i2c.h"
#include "fake_pwm.h"

namespace fake {

namespace {

std::filesystem::path kit_dir;
double travel[2] = {0.0, 0.0};
double fraction[2] = {0.0, 0.0};

// Before main, so the kit path is ours from the first lookup on.
const bool kit_ready = [] {
  std::string pattern = (std::filesystem::temp_directory_path() / "robot-kit-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  kit_dir = pattern;
  std::filesystem::create_directories(kit_dir / "bin");
  setenv("ROBOT_KIT_DIR", kit_dir.c_str(), 1);
  // Registered after kit_dir was constructed, so it runs before that path is destroyed.
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(kit_dir, ignored);
  });
  return true;
}();

}  // namespace

void writeHdt(const std::string& text) {
  (void)kit_ready;
  std::ofstream(kit_dir / "bin" / "hdt.txt") << text;
}

void removeHdt() {
  std::filesystem::remove(kit_dir / "bin" / "hdt.txt");
}

void countPulsesFromPwm(double pulses_per_ms_at_full) {
  clock().every_ms = [pulses_per_ms_at_full] {
    const int forward[2] = {1, 4};
    const int backward[2] = {2, 3};
    for (int wheel = 0; wheel < 2; ++wheel) {
      const int drive = pwm().dutyOf(forward[wheel]) - pwm().dutyOf(backward[wheel]);
      const double pulses = (drive < 0 ? -drive : drive) / 100.0 * pulses_per_ms_at_full;
      travel[wheel] += drive < 0 ? -pulses : pulses;
      // Carries the part below one pulse to the next tick: 0.4 per tick adds 0, 0, then 1.
      fraction[wheel] += pulses;
      const int whole = static_cast<int>(fraction[wheel]);
      fraction[wheel] -= whole;
      std::lock_guard lock(bus().mutex);
      uint16_t& count = wheel == 0 ? bus().counter.count_a : bus().counter.count_b;
      count = static_cast<uint16_t>(count + whole);
    }
  };
}

double wheelTravel(int wheel) {
  return travel[wheel];
}

}  // namespace fake
