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

bool writeFile(const std::string& path, const std::string& text, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

std::optional<KitDirectory> KitDirectory::create(std::string* error) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) {
    if (error) *error = "no temporary directory for the kit: " + ec.message();
    return std::nullopt;
  }
  std::string pattern = (base / "maze-sim.XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) {
    if (error)
      *error = "cannot make a kit directory in " + base.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  KitDirectory kit{std::string(buf.data())};
  std::filesystem::create_directory(kit.root_ + "/bin", ec);
  if (ec) {
    if (error) *error = "cannot make " + kit.root_ + "/bin: " + ec.message();
    return std::nullopt;
  }
  return kit;
}

KitDirectory::KitDirectory(KitDirectory&& other) noexcept : root_(std::move(other.root_)) {
  other.root_.clear();
}

KitDirectory::~KitDirectory() {
  if (root_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

bool KitDirectory::writeDescription(const std::string& text, std::string* error) const {
  return writeFile(hdtPath(), text, error);
}

bool KitDirectory::copyDescription(const std::string& source, std::string* error) const {
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read the description file " + source;
    return false;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return writeFile(hdtPath(), text, error);
}

bool KitDirectory::writeUsbSearch(const std::string& output, std::string* error) const {
  // A quoted here-document prints the text as it stands, whatever characters it holds.
  std::string script = "#!/bin/sh\ncat <<'MAZE_SIM_END'\n" + output;
  if (!output.empty() && output.back() != '\n') script += '\n';
  script += "MAZE_SIM_END\n";
  if (!writeFile(usbSearchPath(), script, error)) return false;
  if (chmod(usbSearchPath().c_str(), 0755) != 0) {
    if (error) *error = "cannot make " + usbSearchPath() + " executable: " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace sim
