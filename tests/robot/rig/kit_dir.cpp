#include "rig/kit_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace rig {

namespace {

std::filesystem::path kit_dir;

// Before main, so the kit path is ours from the first lookup on.
const bool kit_ready = [] {
  std::string pattern = (std::filesystem::temp_directory_path() / "robot-kit-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  kit_dir = pattern;
  std::filesystem::create_directories(kit_dir / "bin");
  setenv("ROBOT_KIT_DIR", kit_dir.c_str(), 1);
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

}  // namespace rig
