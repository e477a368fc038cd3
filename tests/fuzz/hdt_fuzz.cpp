// The description-file readers on any file: the entry finder for every kind of line, through
// a memory stream, and the MOTOR and PSD loaders with their tables, through an in-memory
// file. Besides the sanitizers' checks, the entry finder must hand over exactly the lines of
// its kind, and the loaded chains must hold together: terminated names, tables the devices
// name, values present exactly when a table has a length.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "robot/hdt.h"

namespace {

constexpr const char* kKinds[] = {"MOTOR", "PSD",    "TABLE", "USB", "ENCODER",
                                  "DRIVE", "VOMEGA", "END",   "LCD", "#"};

// The file's lines as a line reader sees them, each with its newline if it has one.
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    size_t n = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, n));
    text.remove_prefix(n);
  }
  return lines;
}

void checkEntries(std::string& text, const std::vector<std::string_view>& lines) {
  for (const char* kind : kKinds) {
    FILE* stream = fmemopen(text.data(), text.size(), "r");
    if (stream == nullptr) return;
    size_t next = 0;
    HDTEntry entry{};
    int n;
    while ((n = HDTFindEntry(stream, kind, &entry)) != -1) {
      while (next < lines.size() && lines[next].substr(0, std::strlen(kind)) != kind) ++next;
      FUZZ_CHECK(next < lines.size());
      std::string_view want = lines[next++];
      FUZZ_CHECK(n == static_cast<int>(want.size()));
      if (want.back() == '\n') want.remove_suffix(1);
      FUZZ_CHECK(entry.capacity > want.size());
      FUZZ_CHECK(std::memcmp(entry.line, want.data(), want.size()) == 0);
      FUZZ_CHECK(entry.line[want.size()] == '\0');
      std::free(entry.line);
      entry = {};
    }
    while (next < lines.size() && lines[next].substr(0, std::strlen(kind)) != kind) ++next;
    FUZZ_CHECK(next == lines.size());
    FUZZ_CHECK(entry.line == nullptr);
    std::fclose(stream);
  }
}

bool terminated(const char (&field)[80]) {
  return std::memchr(field, '\0', sizeof field) != nullptr;
}

void checkChains(HDTDevice* devices, HDTTable* tables, const char* prefix, size_t entryLines) {
  size_t count = 0;
  for (HDTTable* t = tables; t != nullptr; t = t->next) {
    FUZZ_CHECK(terminated(t->name));
    FUZZ_CHECK(t->length >= 0);
    FUZZ_CHECK((t->length == 0) == (t->values == nullptr));
    int64_t sum = 0;
    for (int32_t i = 0; i < t->length; ++i) sum += t->values[i];  // every value readable
    (void)sum;
    for (HDTTable* u = t->next; u != nullptr; u = u->next) {
      FUZZ_CHECK(std::strcmp(t->name, u->name) != 0);  // a shared table is read once
    }
  }
  for (HDTDevice* d = devices; d != nullptr; d = d->next) {
    ++count;
    FUZZ_CHECK(terminated(d->name) && terminated(d->tablename));
    FUZZ_CHECK(std::strncmp(d->name, prefix, std::strlen(prefix)) == 0);
    if (d->table == nullptr) continue;
    bool inChain = false;
    for (HDTTable* t = tables; t != nullptr; t = t->next) inChain = inChain || t == d->table;
    FUZZ_CHECK(inChain);
    FUZZ_CHECK(std::strcmp(d->table->name, d->tablename) == 0);
  }
  FUZZ_CHECK(count <= entryLines);
}

size_t linesOfKind(const std::vector<std::string_view>& lines, std::string_view kind) {
  size_t n = 0;
  for (std::string_view line : lines) n += line.substr(0, kind.size()) == kind;
  return n;
}

using Loader = HDTDevice* (*)(const char*, const char*);

void checkLoader(const char* path, Loader load, const char* kind, const char* prefix,
                 const std::vector<std::string_view>& lines) {
  HDTDevice* devices = load(path, nullptr);
  HDTTable* tables = HDTLoadTable(path, devices);
  checkChains(devices, tables, prefix, linesOfKind(lines, kind));
  // A wanted name gives the first device of that name alone; the last device's name may
  // also stand earlier in the chain.
  HDTDevice* last = devices;
  while (last != nullptr && last->next != nullptr) last = last->next;
  if (last != nullptr) {
    HDTDevice* first = devices;
    while (std::strcmp(first->name, last->name) != 0) first = first->next;
    HDTDevice* wanted = load(path, last->name);
    FUZZ_CHECK(wanted != nullptr && wanted->next == nullptr);
    FUZZ_CHECK(std::strcmp(wanted->name, last->name) == 0);
    FUZZ_CHECK(std::strcmp(wanted->tablename, first->tablename) == 0);
    HDTClearMOTOR(wanted);
  }
  FUZZ_CHECK(HDTClearTable(tables) == 0);
  FUZZ_CHECK(HDTClearMOTOR(devices) == 0);
}

// One in-memory file for the whole run; the loaders open it by name.
class MemoryFile {
 public:
  MemoryFile() : fd_(memfd_create("hdt", 0)) {
    if (fd_ < 0) std::abort();
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  const char* hold(std::string_view text) {
    if (ftruncate(fd_, 0) != 0) std::abort();
    if (pwrite(fd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) std::abort();
    return path_.c_str();
  }

 private:
  int fd_;
  std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryFile file;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> lines = linesOf(text);
  checkEntries(text, lines);
  const char* path = file.hold(text);
  checkLoader(path, HDTLoadMOTOR, "MOTOR", "MOTOR ", lines);
  checkLoader(path, HDTLoadPSD, "PSD", "PSD ", lines);
  return 0;
}
