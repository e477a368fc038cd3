// Matching the description file's USB lines against usbSearch's output. The input is the
// tool's output, a NUL byte, then the description file; every USB line of the file is
// applied in order, as the path loader does, until one names a bad interface. A path that is
// set must be a terminated, non-empty piece of the output (of its first 999 characters),
// bounded there by a colon or a newline, and the line's board name must occur in the output.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "check.h"
#include "fuzzed_board.h"
#include "robot/serial.h"

namespace {

constexpr size_t kPathCapacity = sizeof USBPATH1;
constexpr size_t kOutputSeen = 999;
char* const kPaths[] = {USBPATH1, USBPATH2, USBPATH3, USBPATH4};
const char* const kStartPaths[] = {"/dev/ttyACM0", "", "", ""};

bool boundedPiece(std::string_view output, std::string_view path) {
  for (size_t at = output.find(path); at != std::string_view::npos;
       at = output.find(path, at + 1)) {
    bool before = at > 0 && (output[at - 1] == ':' || output[at - 1] == '\n');
    size_t end = at + path.size();
    bool after = end == output.size() || output[end] == ':' || output[end] == '\n';
    if (before && after) return true;
  }
  return false;
}

// The third field of a USB line: blanks and newlines separate.
std::string_view boardName(std::string_view line) {
  for (int field = 0; field < 3; ++field) {
    size_t start = line.find_first_not_of(" \n");
    if (start == std::string_view::npos) return {};
    line.remove_prefix(start);
    size_t end = line.find_first_of(" \n");
    if (field == 2) return line.substr(0, end);
    if (end == std::string_view::npos) return {};
    line.remove_prefix(end);
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t split = input.find('\0');
  if (split == std::string_view::npos) return 0;
  std::string output(input.substr(0, split));
  std::string_view file = input.substr(split + 1);
  std::string_view seen = std::string_view(output).substr(0, kOutputSeen);

  fuzzed_board::openLink();
  for (int i = 0; i < 4; ++i) std::strcpy(kPaths[i], kStartPaths[i]);

  while (!file.empty()) {
    size_t end = file.find('\n');
    size_t n = end == std::string_view::npos ? file.size() : end + 1;
    std::string line(file.substr(0, n));
    file.remove_prefix(n);
    if (line.compare(0, 3, "USB") != 0) continue;

    std::string before[4];
    for (int i = 0; i < 4; ++i) before[i] = kPaths[i];
    int result = SERApplyUSBLine(line.c_str(), output.c_str());
    FUZZ_CHECK(result == 0 || result == 1);

    int changed = 0;
    for (int i = 0; i < 4; ++i) {
      FUZZ_CHECK(std::memchr(kPaths[i], '\0', kPathCapacity) != nullptr);
      std::string_view path = kPaths[i];
      if (path == before[i]) continue;
      ++changed;
      FUZZ_CHECK(result == 0);
      FUZZ_CHECK(!path.empty() && path.find_first_of(":\n") == std::string_view::npos);
      FUZZ_CHECK(boundedPiece(seen, path));
      std::string_view name = boardName(std::string_view(line.c_str()));
      FUZZ_CHECK(!name.empty() && seen.find(name) != std::string_view::npos);
    }
    FUZZ_CHECK(changed <= 1);
    if (result != 0) break;
  }
  return 0;
}
