// A private kit directory for one simulated run: bin/hdt.txt, bin/usbSearch, the run
// configuration and the run-status file. Made under the system's temporary directory and
// removed again when the object goes.
#pragma once

#include <string>

#include "sim/core/expected.h"

namespace sim {

class KitDirectory {
 public:
  static Expected<KitDirectory> create();

  KitDirectory(KitDirectory&& other) noexcept;
  KitDirectory& operator=(KitDirectory&&) = delete;
  KitDirectory(const KitDirectory&) = delete;
  KitDirectory& operator=(const KitDirectory&) = delete;
  ~KitDirectory();

  const std::string& root() const { return root_; }
  std::string hdtPath() const { return root_ + "/bin/hdt.txt"; }
  std::string usbSearchPath() const { return root_ + "/bin/usbSearch"; }
  std::string configPath() const { return root_ + "/run.json"; }
  std::string statusPath() const { return root_ + "/status.bin"; }
  // Where the machine writes its trace when the user asked for a picture but no trace.
  std::string scratchTracePath() const { return root_ + "/trace.tsv"; }

  Expected<void> writeDescription(const std::string& text) const;
  Expected<void> copyDescription(const std::string& source) const;
  // An executable script that prints `output` and nothing else.
  Expected<void> writeUsbSearch(const std::string& output) const;

 private:
  explicit KitDirectory(std::string root) : root_(std::move(root)) {}
  std::string root_;
};

}  // namespace sim
