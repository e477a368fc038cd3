/*
 * Builds the folder a run works in and deletes it with its object. create makes a uniquely named
 * directory and its bin folder, and the write methods then fill bin through the shared writeFile.
 * The object owns the directory by its path alone, so one non-empty root_ at a time may name it.
 */
#include "sim/launcher/kit_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace sim {

namespace {

Expected<void> writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes, so a disk that fills up only at the flush still shows in the test below.
  out.close();
  if (!out) return Error{"cannot write " + path};
  return {};
}

}  // namespace

Expected<KitDirectory> KitDirectory::create() {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) return Error{"no temporary directory for the kit: " + ec.message()};
  std::string pattern = (base / "maze-sim.XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  // mkdtemp writes the final name over the Xs, hence the writable, null-terminated copy.
  if (mkdtemp(buf.data()) == nullptr) {
    return Error{"cannot make a kit directory in " + base.string() + ": " + std::strerror(errno)};
  }
  // Owned from here on: if bin cannot be made, the destructor removes the directory.
  KitDirectory kit{std::string(buf.data())};
  std::filesystem::create_directory(kit.root_ + "/bin", ec);
  if (ec) return Error{"cannot make " + kit.root_ + "/bin: " + ec.message()};
  return kit;
}

KitDirectory::KitDirectory(KitDirectory&& other) noexcept : root_(std::move(other.root_)) {
  // Keeps the moved-from object's destructor from deleting the directory.
  other.root_.clear();
}

KitDirectory::~KitDirectory() {
  if (root_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

Expected<void> KitDirectory::writeDescription(const std::string& text) const {
  return writeFile(hdtPath(), text);
}

Expected<void> KitDirectory::copyDescription(const std::string& source) const {
  std::ifstream in(source, std::ios::binary);
  if (!in) return Error{"cannot read the description file " + source};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return writeFile(hdtPath(), text);
}

Expected<void> KitDirectory::writeUsbSearch(const std::string& output) const {
  // A quoted here-document prints the text as it stands, whatever characters it holds.
  std::string script = "#!/bin/sh\ncat <<'MAZE_SIM_END'\n" + output;
  // The end mark counts only at the start of a line.
  if (!output.empty() && output.back() != '\n') script += '\n';
  script += "MAZE_SIM_END\n";
  if (Expected<void> written = writeFile(usbSearchPath(), script); !written) return written;
  if (chmod(usbSearchPath().c_str(), 0755) != 0) {
    return Error{"cannot make " + usbSearchPath() + " executable: " + std::strerror(errno)};
  }
  return {};
}

}  // namespace sim
