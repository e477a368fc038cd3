// The drive controller's description-file lines (ENCODER, DRIVE, VOMEGA) on any file, read
// by VWInit from a kit directory of the target's own. Whatever the lines say, the figures
// the control period divides by must stay usable: positive tick counts and wheel distance, a
// control frequency of 1..1000 and a finite tick ratio; and a figure only changes when the
// file has a line of its kind.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "check.h"
#include "fuzzed_board.h"
#include "robot/8-vomega.h"
#include "robot/kit_dir.h"
#include "robot/timer.h"

namespace {

constexpr int32_t kTicks = 1620;
constexpr int32_t kWheelDist = 90;
constexpr int32_t kFrequency = 10;

bool hasLineStarting(const std::string& text, const std::string& word) {
  for (size_t at = 0; at < text.size();) {
    if (text.compare(at, word.size(), word) == 0) return true;
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return false;
}

// A kit directory of the run's own, gone when the run ends.
class KitDirectory {
 public:
  KitDirectory() {
    std::string name = (std::filesystem::temp_directory_path() / "vomega_fuzz_XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) std::abort();
    dir_ = name;
    std::filesystem::create_directory(dir_ / "bin");
    if (setenv("ROBOT_KIT_DIR", name.c_str(), 1) != 0) std::abort();
  }
  ~KitDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static KitDirectory kit;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream file(KITHdtPath(), std::ios::binary | std::ios::trunc);
    file << text;
  }
  fuzzed_board::openLink();
  fuzzed_board::load(nullptr, 0);  // a silent board; the controller may still ask it
  ticks_l = kTicks;
  ticks_r = kTicks;
  wheel_dist = kWheelDist;
  F_CONTROL = kFrequency;
  VWInitialised = 0;

  FUZZ_CHECK(VWInit() == 0);
  FUZZ_CHECK(ticks_l.load() > 0 && ticks_r.load() > 0);
  FUZZ_CHECK(wheel_dist.load() > 0);
  FUZZ_CHECK(F_CONTROL.load() >= 1 && F_CONTROL.load() <= 1000);
  FUZZ_CHECK(std::isfinite(tick_ratio.load()) && tick_ratio.load() > 0);
  if (!hasLineStarting(text, "ENCODER")) {
    FUZZ_CHECK(ticks_l.load() == kTicks && ticks_r.load() == kTicks);
  }
  if (!hasLineStarting(text, "DRIVE")) FUZZ_CHECK(wheel_dist.load() == kWheelDist);
  if (!hasLineStarting(text, "VOMEGA")) FUZZ_CHECK(F_CONTROL.load() == kFrequency);
  const int handle = vw_timer.load();
  FUZZ_CHECK(handle >= 1 && handle <= TIMSlots);
  OSDetachTimer(handle);
  vw_timer = 0;
  return 0;
}
