// Collapsing repeated failure messages. A text is one repeat of another when it is the same
// text on the same stream; a few texts are followed at a time, the stalest making way.
#include "robot/message_repeats.h"

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace {

// How long a text stays quiet before it is printed as it stands again, and the least time
// between two lines that count its dropped repeats.
constexpr int64_t kQuietUs = 1'000'000;
// Distinct failing texts followed at once.
constexpr size_t kFollowed = 16;

struct Followed {
  std::FILE* stream;
  std::string text;
  int64_t said_us;  // when the text, or the count of its repeats, was last printed
  int64_t seen_us;  // its latest repeat
  long long dropped;
};

// The main flow and the control period both print: the state is under one lock, taken
// after the clock is read (a clock read of the simulator may run the control period).
std::mutex guard;
std::vector<Followed> followed;
bool exit_hook_set = false;
// The last text put on standard error here did not end its line.
bool error_mid_line = false;

std::string formatted(const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

void put(std::FILE* stream, const std::string& text) {
  std::fputs(text.c_str(), stream);
  if (stream == stderr && !text.empty()) error_mid_line = text.back() != '\n';
}

// One line on standard error, the text's line ends made blanks so the count stays one line.
void sayDropped(Followed& f, int64_t now_us) {
  if (f.dropped > 0) {
    std::string text = f.text;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    for (char& c : text) {
      if (c == '\n') c = ' ';
    }
    std::fprintf(stderr, "%sdropped %lld repeats of: %s\n", error_mid_line ? "\n" : "", f.dropped,
                 text.c_str());
    error_mid_line = false;
  }
  f.dropped = 0;
  f.said_us = now_us;
}

void flushFollowed() {
  for (Followed& f : followed) sayDropped(f, f.seen_us);
}

// At exit another thread may be inside a print; its count is then left unsaid.
void flushAtExit() {
  std::unique_lock lock(guard, std::try_to_lock);
  if (lock.owns_lock()) flushFollowed();
}

Followed* find(std::FILE* stream, const std::string& text) {
  for (Followed& f : followed) {
    if (f.stream == stream && f.text == text) return &f;
  }
  return nullptr;
}

void follow(std::FILE* stream, const std::string& text, int64_t now_us) {
  if (followed.size() == kFollowed) {
    size_t stalest = 0;
    for (size_t i = 1; i < followed.size(); ++i) {
      if (followed[i].seen_us < followed[stalest].seen_us) stalest = i;
    }
    sayDropped(followed[stalest], now_us);
    followed.erase(followed.begin() + static_cast<std::ptrdiff_t>(stalest));
  }
  followed.push_back({stream, text, now_us, now_us, 0});
}

}  // namespace

void MSGPrint(std::FILE* stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = formatted(format, args);
  va_end(args);
  const int64_t now_us = clockMonotonicUs();
  std::lock_guard lock(guard);
  if (!exit_hook_set) {
    exit_hook_set = true;
    std::atexit(flushAtExit);
  }
  Followed* f = find(stream, text);
  if (f == nullptr) {
    follow(stream, text, now_us);
    put(stream, text);
    return;
  }
  f->seen_us = now_us;
  if (now_us - f->said_us < kQuietUs) {
    ++f->dropped;
  } else if (f->dropped == 0) {
    put(stream, text);  // a quiet second went by: no flood, the text itself says more
    f->said_us = now_us;
  } else {
    ++f->dropped;
    sayDropped(*f, now_us);
  }
}

void MSGFlush() {
  std::lock_guard lock(guard);
  flushFollowed();
}
