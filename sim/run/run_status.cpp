/*
 * Lays the run status out in a file that two processes map, so plain atomic stores in one show up
 * in the other. The creating side sizes the file, fills in the fields and writes the magic number
 * last; the opening side checks size, magic and layout version before handing the block out. Each
 * RunStatusMap owns one mapping, which moves with it and ends with it. Visited cells are a bitmap,
 * and cells outside it are ignored.
 */
#include "sim/run/run_status.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace sim {

namespace {

bool inBitmap(Cell c) {
  return c.x >= 0 && c.y >= 0 && c.x < RunStatus::kBitmapSide && c.y < RunStatus::kBitmapSide;
}

// Reads errno, so call it before any other call that can change it.
Error errnoError(const std::string& what, const std::string& path) {
  return Error{what + " " + path + ": " + std::strerror(errno)};
}

// The mapping, or null with errno set.
RunStatus* mapFile(int fd) {
  void* p = mmap(nullptr, sizeof(RunStatus), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : static_cast<RunStatus*>(p);
}

}  // namespace

void RunStatus::markVisited(Cell c) {
  if (!inBitmap(c)) return;
  // Cell (1, 3) gives bit 1 * 256 + 3 = 259: word 8, bit 3.
  const int bit = c.x * kBitmapSide + c.y;
  // The atomic OR keeps the word's other bits; marking a cell twice changes nothing.
  visited[bit / 32].fetch_or(1u << (bit % 32));
}

bool RunStatus::isVisited(Cell c) const {
  if (!inBitmap(c)) return false;
  const int bit = c.x * kBitmapSide + c.y;
  return (visited[bit / 32].load() >> (bit % 32) & 1u) != 0;
}

int RunStatus::visitedCount() const {
  int n = 0;
  // Words are loaded one by one, so a count taken while cells are being marked is no snapshot.
  for (const auto& word : visited) n += std::popcount(word.load());
  return n;
}

Expected<RunStatusMap> RunStatusMap::create(const std::string& path, Cell start) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return errnoError("cannot create the run status", path);
  if (ftruncate(fd, sizeof(RunStatus)) != 0) {
    // The message is built before close, which may overwrite errno.
    const Error error = errnoError("cannot size the run status", path);
    close(fd);
    return error;
  }
  RunStatus* raw = mapFile(fd);
  const int map_errno = errno;
  // The mapping outlives the descriptor.
  close(fd);
  if (raw == nullptr) {
    errno = map_errno;
    return errnoError("cannot map the run status", path);
  }
  RunStatus* s = new (raw) RunStatus;
  s->sim_time_ns.store(0);
  s->moves.store(0);
  s->collisions.store(0);
  // At time zero the body's centre is in the start cell.
  s->final_x.store(start.x);
  s->final_y.store(start.y);
  s->motor_left.store(0);
  s->motor_right.store(0);
  s->abort_code.store(static_cast<uint32_t>(AbortCode::None));
  s->finished.store(0);
  s->trace_lost.store(0);
  for (auto& word : s->visited) word.store(0);
  s->explore2_from_ns.store(0);
  s->route_from_ns.store(0);
  s->prompt_seen.store(0);
  for (auto& c : s->contacts) {
    c.t_ns.store(0);
    c.x_mm.store(0);
    c.y_mm.store(0);
    c.cell_x.store(0);
    c.cell_y.store(0);
  }
  // Must follow the clearing of the bitmap, or the start cell's bit would be lost.
  s->markVisited(start);
  s->layout_version.store(RunStatus::kLayoutVersion);
  // Last, because open takes a matching magic as the sign that the other fields are set; until
  // then the truncated file reads as zero here.
  s->magic.store(RunStatus::kMagic);
  return RunStatusMap(s);
}

Expected<RunStatusMap> RunStatusMap::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return errnoError("cannot open the run status", path);
  struct stat st {};
  // Touching mapped pages past the end of a shorter file would raise SIGBUS.
  if (fstat(fd, &st) != 0 || st.st_size != static_cast<off_t>(sizeof(RunStatus))) {
    close(fd);
    return Error{"the run status " + path + " has the wrong size"};
  }
  RunStatus* s = mapFile(fd);
  const int map_errno = errno;
  close(fd);
  if (s == nullptr) {
    errno = map_errno;
    return errnoError("cannot map the run status", path);
  }
  // Takes ownership before the checks, so the error return below unmaps too.
  RunStatusMap map(s);
  if (s->magic.load() != RunStatus::kMagic ||
      s->layout_version.load() != RunStatus::kLayoutVersion) {
    return Error{"the run status " + path + " has another layout"};
  }
  return map;
}

Expected<RunStatusMap> RunStatusMap::openFromEnvironment() {
  const char* path = std::getenv(kStatusEnvVar);
  if (path == nullptr || path[0] == '\0') return Error{std::string(kStatusEnvVar) + " is not set"};
  return open(path);
}

RunStatusMap::RunStatusMap(RunStatusMap&& other) noexcept : status_(other.status_) {
  // Leaves one owner, so the block is not unmapped twice.
  other.status_ = nullptr;
}

RunStatusMap& RunStatusMap::operator=(RunStatusMap&& other) noexcept {
  // Without this test a self-move would unmap the block and lose it.
  if (this != &other) {
    if (status_ != nullptr) munmap(status_, sizeof(RunStatus));
    status_ = other.status_;
    other.status_ = nullptr;
  }
  return *this;
}

RunStatusMap::~RunStatusMap() {
  if (status_ != nullptr) munmap(status_, sizeof(RunStatus));
}

}  // namespace sim
