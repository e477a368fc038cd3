#include "sim/run/trace_writer.h"

#include <charconv>
#include <cstdlib>
#include <vector>

namespace sim {

namespace {

constexpr char kSep = '\t';
constexpr int kColumns = 12;

void appendFixed(std::string& out, double v, int digits) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits);
  // A value that rounds to zero prints as zero, whichever side of it the value lies.
  const std::string_view text(buf, static_cast<size_t>(r.ptr - buf));
  const bool negative_zero = text.size() > 1 && text[0] == '-' &&
                             text.find_first_not_of("0.", 1) == std::string_view::npos;
  out.append(negative_zero ? text.substr(1) : text);
}

void appendInt(std::string& out, int64_t v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// Seconds with millisecond digits, from the integer clock, so no rounding enters.
void appendSeconds(std::string& out, int64_t ns) {
  const int64_t ms = ns / 1000000;
  if (ms < 0) out += '-';
  const int64_t mag = ms < 0 ? -ms : ms;
  appendInt(out, mag / 1000);
  out += '.';
  const int64_t frac = mag % 1000;
  if (frac < 100) out += '0';
  if (frac < 10) out += '0';
  appendInt(out, frac);
}

template <typename T>
bool parseNumber(std::string_view field, T& value) {
  const auto r = std::from_chars(field.data(), field.data() + field.size(), value);
  return r.ec == std::errc() && r.ptr == field.data() + field.size();
}

}  // namespace

std::string traceHeaderLine() {
  return "time_s\ttrue_x_mm\ttrue_y_mm\ttrue_heading_deg\todo_x_mm\todo_y_mm\todo_heading_deg"
         "\tmotor_left_pct\tmotor_right_pct\tfront_mm\tleft_mm\tright_mm\n";
}

std::string traceSampleLine(const TraceSample& s) {
  std::string out;
  out.reserve(96);
  appendSeconds(out, s.time_ns);
  out += kSep;
  appendFixed(out, s.true_x_mm, 1);
  out += kSep;
  appendFixed(out, s.true_y_mm, 1);
  out += kSep;
  appendFixed(out, s.true_heading_deg, 2);
  for (int v : {s.odo_x_mm, s.odo_y_mm, s.odo_heading_deg, s.motor_left, s.motor_right, s.front_mm,
                s.left_mm, s.right_mm}) {
    out += kSep;
    appendInt(out, v);
  }
  out += '\n';
  return out;
}

std::optional<TraceSample> parseTraceSampleLine(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  std::vector<std::string_view> fields;
  size_t from = 0;
  while (true) {
    const size_t tab = line.find(kSep, from);
    fields.push_back(line.substr(from, tab == std::string_view::npos ? line.npos : tab - from));
    if (tab == std::string_view::npos) break;
    from = tab + 1;
  }
  if (fields.size() != kColumns) return std::nullopt;
  TraceSample s;
  double seconds = 0;
  if (!parseNumber(fields[0], seconds)) return std::nullopt;
  s.time_ns = static_cast<int64_t>(seconds * 1000.0 + (seconds < 0 ? -0.5 : 0.5)) * 1000000;
  double* doubles[] = {&s.true_x_mm, &s.true_y_mm, &s.true_heading_deg};
  for (int i = 0; i < 3; ++i) {
    if (!parseNumber(fields[1 + i], *doubles[i])) return std::nullopt;
  }
  int* ints[] = {&s.odo_x_mm,    &s.odo_y_mm, &s.odo_heading_deg, &s.motor_left,
                 &s.motor_right, &s.front_mm, &s.left_mm,         &s.right_mm};
  for (int i = 0; i < 8; ++i) {
    if (!parseNumber(fields[4 + i], *ints[i])) return std::nullopt;
  }
  return s;
}

Expected<std::unique_ptr<TraceWriter>> TraceWriter::open(const std::string& path) {
  auto writer = std::make_unique<TraceWriter>(path);
  if (!writer->ok()) return Error{"cannot write the trace " + path};
  return writer;
}

TraceWriter::TraceWriter(const std::string& path) : file_(std::fopen(path.c_str(), "w")) {
  if (file_ == nullptr) return;
  const std::string header = traceHeaderLine();
  failed_ = std::fwrite(header.data(), 1, header.size(), file_) != header.size();
}

TraceWriter::~TraceWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

void TraceWriter::write(const TraceSample& sample) {
  if (file_ == nullptr) return;
  const std::string line = traceSampleLine(sample);
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size()) failed_ = true;
}

void TraceWriter::flush() {
  if (file_ != nullptr && std::fflush(file_) != 0) failed_ = true;
}

}  // namespace sim
