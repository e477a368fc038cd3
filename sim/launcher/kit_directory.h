// A private kit directory for one simulated run: bin/hdt.txt, bin/usbSearch, the run
// configuration and the run-status file. Made under the system's temporary directory and
// removed again when the object goes.
#pragma once

#include <optional>
#include <string>

namespace sim {

class KitDirectory {
 public:
  static std::optional<KitDirectory> create(std::string* error);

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

  bool writeDescription(const std::string& text, std::string* error) const;
  bool copyDescription(const std::string& source, std::string* error) const;
  // An executable script that prints `output` and nothing else.
  bool writeUsbSearch(const std::string& output, std::string* error) const;

 private:
  explicit KitDirectory(std::string root) : root_(std::move(root)) {}
  std::string root_;
};

}  // namespace sim
