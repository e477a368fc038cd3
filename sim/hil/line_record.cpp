/*
 * Writes and reads back a text log of GPIO line events: a header with the process id and clock
 * origin, a row of column names, then one comma-separated row for each event. The writer builds
 * its text in stack buffers and hands it to the system directly, with no heap, lock or stream,
 * because rows may be written from signal handlers. The parser shares the writer's header, column
 * and event-name constants, so a change to one of them changes both sides together. It stops at
 * the first malformed line with an error naming that line.
 */
#include "sim/hil/line_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <sstream>

namespace sim::hil {

namespace {

constexpr std::string_view kHeaderStart = "# maze-hil line record";
constexpr std::string_view kColumns = "time_ns,event,line,level";

// Indexed by the event's numeric value when writing and cast back from the index when parsing, so
// the order must match the LineEvent enumerators.
constexpr std::string_view kEventNames[] = {"claim", "set", "release", "exit"};

// Appends the decimal digits of `v`; no locale, no allocation.
char* putNumber(char* at, int64_t v) {
  if (v < 0) {
    *at++ = '-';
    v = -v;
  }
  // Digits come out lowest first and are copied back in reverse: 170 is stored as 0, 7, 1. The do
  // loop makes zero print as one digit, and 24 places exceed the 19 digits an int64_t can need.
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  while (n > 0) *at++ = digits[--n];
  return at;
}

// Neither this nor putNumber checks for room, so each caller's buffer must hold its longest
// possible text.
char* putText(char* at, std::string_view text) {
  for (char c : text) *at++ = c;
  return at;
}

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // A write may take only part of the data, so the loop goes on from where it stopped.
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool readNumber(std::string_view field, int64_t& v) {
  const auto r = std::from_chars(field.data(), field.data() + field.size(), v);
  // The number must fill the whole field: "12" and "-5" pass, while "12x" and an empty field fail.
  return r.ec == std::errc() && r.ptr == field.data() + field.size() && !field.empty();
}

// "name=NUMBER" among the header's words.
bool headerNumber(std::string_view header, std::string_view name, int64_t& v) {
  // The leading space makes the name match only at the start of a word, so "pid" is not found
  // inside a longer name that ends in it.
  const std::string key = std::string(" ") + std::string(name) + "=";
  const size_t at = header.find(key);
  if (at == std::string_view::npos) return false;
  std::string_view rest = header.substr(at + key.size());
  return readNumber(rest.substr(0, rest.find(' ')), v);
}

}  // namespace

bool LineRecordWriter::open(const char* path, long pid, int64_t clock_origin_ns) {
  // Truncating drops an earlier run's rows, and the descriptor closes itself if the program
  // executes another.
  fd_ = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) return false;
  // At its longest the header and column line take 110 characters with a 64-bit pid; a longer
  // header needs this checked again.
  char header[160];
  char* at = putText(header, kHeaderStart);
  at = putText(at, " pid=");
  at = putNumber(at, pid);
  at = putText(at, " clock_origin_ns=");
  at = putNumber(at, clock_origin_ns);
  *at++ = '\n';
  at = putText(at, kColumns);
  *at++ = '\n';
  return writeAll(fd_, header, static_cast<size_t>(at - header));
}

void LineRecordWriter::write(const LineRow& row) const {
  if (fd_ < 0) return;
  // The longest row is 53 characters: 20 for the time, 7 for "release", 11 for each int, three
  // commas and the newline.
  char line[96];
  char* at = putNumber(line, row.t_ns);
  *at++ = ',';
  at = putText(at, kEventNames[static_cast<int>(row.event)]);
  *at++ = ',';
  at = putNumber(at, row.line);
  *at++ = ',';
  at = putNumber(at, row.level);
  *at++ = '\n';
  // O_APPEND and one write: a row is never split or mixed with another thread's.
  const ssize_t ignored = ::write(fd_, line, static_cast<size_t>(at - line));
  (void)ignored;
}

Expected<LineRecord> parseLineRecord(std::string_view text) {
  LineRecord record;
  int line_number = 0;
  // Captures the line counter by reference, so each message names the line being parsed when the
  // fault is found.
  auto fault = [&](const std::string& what) {
    return Error{"line record, line " + std::to_string(line_number) + ": " + what};
  };
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    // The newline goes with its line, so a text ending in one yields no empty last line.
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    ++line_number;
    if (line_number == 1) {
      int64_t pid = 0;
      if (line.substr(0, kHeaderStart.size()) != kHeaderStart || !headerNumber(line, "pid", pid) ||
          !headerNumber(line, "clock_origin_ns", record.clock_origin_ns)) {
        return fault("not a line record's header");
      }
      record.pid = static_cast<long>(pid);
      continue;
    }
    if (line_number == 2) {
      if (line != kColumns) return fault("not the columns " + std::string(kColumns));
      continue;
    }
    // A row cut short by the process's end is the last line, without its newline.
    if (nl == std::string_view::npos) break;
    std::string_view fields[4];
    std::string_view rest = line;
    for (int i = 0; i < 4; ++i) {
      const size_t comma = rest.find(',');
      fields[i] = rest.substr(0, comma);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      if (i < 3 && comma == std::string_view::npos) return fault("fewer than 4 fields");
    }
    LineRow row;
    int64_t line_no = 0, level = 0;
    bool known = false;
    for (int e = 0; e < 4; ++e) {
      if (fields[1] == kEventNames[e]) row.event = static_cast<LineEvent>(e), known = true;
    }
    if (!known) return fault("no event '" + std::string(fields[1]) + "'");
    if (!readNumber(fields[0], row.t_ns) || !readNumber(fields[2], line_no) ||
        !readNumber(fields[3], level)) {
      return fault("a field that is not a whole number");
    }
    row.line = static_cast<int>(line_no);
    row.level = static_cast<int>(level);
    record.rows.push_back(row);
  }
  // Reached with empty text or the header line alone. A record with both opening lines and no rows
  // is valid.
  if (line_number < 2) return Error{"line record: no header"};
  return record;
}

Expected<LineRecord> readLineRecord(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"cannot read the line record " + path};
  std::ostringstream text;
  text << in.rdbuf();
  // The temporary string outlives the parse, and the record keeps numbers rather than views into
  // the text.
  return parseLineRecord(text.str());
}

}  // namespace sim::hil
