// The launcher's run configuration from any text: the reader either gives a configuration
// or a message, and never throws or trips a sanitizer; a configuration it gives is one the
// writer reproduces exactly.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/mman.h>

#include "check.h"
#include "sim/run/sim_config.h"

namespace {

// One in-memory file for the whole run; the reader opens it by name.
class MemoryFile {
 public:
  MemoryFile() : fd_(memfd_create("run_config", 0)) {
    if (fd_ < 0) std::abort();
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  const std::string& hold(const uint8_t* data, size_t size) {
    if (ftruncate(fd_, 0) != 0) std::abort();
    if (pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
    return path_;
  }

 private:
  int fd_;
  std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryFile file;
  const sim::Expected<sim::RunConfig> config = sim::readRunConfig(file.hold(data, size));
  if (!config) {
    FUZZ_CHECK(!config.message().empty());
    return 0;
  }
  FUZZ_CHECK(config->maze.width() >= 1 && config->maze.width() <= sim::Maze::kMaxSide);
  FUZZ_CHECK(config->maze.height() >= 1 && config->maze.height() <= sim::Maze::kMaxSide);
  FUZZ_CHECK(config->maze.contains(config->start));
  FUZZ_CHECK(config->io_version == 7 || config->io_version == 8);
  const sim::Expected<sim::RunConfig> again = sim::parseRunConfig(sim::runConfigText(*config));
  FUZZ_CHECK(again && *again == *config);
  return 0;
}
