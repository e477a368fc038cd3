/*
 * Turns trace rows into CSV lines and back through one table, kColumns, whose entries pair a
 * column's name with its writer and its reader. Writing walks the table in order, for the header
 * and for a row alike. Reading starts with the header: fromHeader notes which field holds which
 * column, and parse uses that map on the rows that follow. A trace whose columns are reordered, or
 * which has extra ones or lacks optional ones, therefore still reads. The helpers above the table
 * come in pairs, so that a field written by one is understood by the other.
 */
#include "sim/run/trace_format.h"

#include <array>
#include <charconv>
#include <cmath>

namespace sim {

namespace {

// Indexed by the enumerator's value, so the order must match TraceEvent: "phase" stands at 2, as
// TraceEvent::Phase does. A new event needs its name at the same place here.
constexpr std::array<std::string_view, 16> kEventNames = {
    "",         "start",       "phase",     "move_start", "move_end", "turn_start",
    "turn_end", "drive_start", "drive_end", "settle",     "wall",     "collision",
    "fault",    "fault_end",   "signal",    "end"};
// In the order of RunPhase, for the same reason.
constexpr std::array<std::string_view, 3> kPhaseNames = {"explore-1", "explore-2", "route"};

// ---- Writing

void appendInt(std::string& out, int64_t v) {
  // The longest 64-bit value takes 20 characters with its sign, so the buffer is large enough.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void appendFixed(std::string& out, double v, int digits) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits);
  // A value that rounds to zero prints as zero, whichever side of it the value lies.
  const std::string_view text(buf, static_cast<size_t>(r.ptr - buf));
  // With one digit, -0.04 is formatted as "-0.0"; nothing but zeros and the point follows the
  // sign, so the sign is dropped. "-0.4" has a 4 in it and keeps its sign.
  const bool negative_zero = text.size() > 1 && text[0] == '-' &&
                             text.find_first_not_of("0.", 1) == std::string_view::npos;
  out.append(negative_zero ? text.substr(1) : text);
}

// Tenths, without trailing zeros: 262, 88.4.
void appendTenths(std::string& out, double v) {
  // Rounding comes first, so that the choice of digits sees the value as it will be printed:
  // 262.04 becomes 2620 tenths and prints as 262, while 88.44 becomes 884 and prints as 88.4.
  const double tenths = std::round(v * 10.0);
  // Catches minus zero too, which compares equal to zero: -0.04 prints as 0.
  if (tenths == 0.0) {
    out += '0';
    return;
  }
  appendFixed(out, tenths / 10.0, std::fmod(tenths, 10.0) == 0.0 ? 0 : 1);
}

// Seconds with microsecond digits, from the integer clock, so no rounding enters.
void appendSeconds(std::string& out, int64_t ns) {
  // The division drops what lies below a microsecond, towards zero, so a time that is not a whole
  // number of microseconds reads back slightly shorter.
  const int64_t us = ns / 1000;
  // The sign is written by hand because the whole part alone would lose it: for -0.5 s that part
  // is 0.
  if (us < 0) out += '-';
  const int64_t mag = us < 0 ? -us : us;
  appendInt(out, mag / 1000000);
  out += '.';
  const std::string frac = std::to_string(mag % 1000000);
  // Pads the fraction to six digits. For 10 ms, mag is 10000, five digits, so one zero goes in
  // front and the field is 0.010000.
  out.append(6 - frac.size(), '0');
  out += frac;
}

// An absent value leaves the field empty, which keeps it apart from a real 0; parseOptional reads
// it back as absent.
template <typename T>
void appendOptional(std::string& out, const std::optional<T>& v) {
  if (v) appendInt(out, *v);
}

// A field holding a comma, a quote or a line end is quoted, its quotes doubled.
void appendText(std::string& out, const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// ---- Reading

template <typename T>
bool parseNumber(std::string_view field, T& value) {
  // The number must fill the field: "12x" stops at the x and fails, as does a value too large for
  // T. On failure `value` may already have changed.
  const auto r = std::from_chars(field.data(), field.data() + field.size(), value);
  return !field.empty() && r.ec == std::errc() && r.ptr == field.data() + field.size();
}

// Unlike parseNumber, takes an empty field as a valid answer, namely no value. When the field does
// not parse, `value` keeps what it had.
template <typename T>
bool parseOptional(std::string_view field, std::optional<T>& value) {
  if (field.empty()) {
    value.reset();
    return true;
  }
  T v{};
  if (!parseNumber(field, v)) return false;
  value = v;
  return true;
}

// Reads whole seconds and fraction as separate integers, so no floating-point error enters. The
// fraction may be left out with its point; if the point is there, one to nine digits must follow.
bool parseSeconds(std::string_view field, int64_t& ns) {
  // The sign is taken off first and applied to the sum at the end; otherwise "-0.5" would have a
  // whole part of 0 and come out positive.
  const bool negative = !field.empty() && field[0] == '-';
  if (negative) field.remove_prefix(1);
  const size_t dot = field.find('.');
  int64_t whole = 0;
  if (!parseNumber(field.substr(0, dot), whole)) return false;
  int64_t frac_ns = 0;
  if (dot != std::string_view::npos) {
    std::string_view frac = field.substr(dot + 1);
    if (frac.empty() || frac.size() > 9) return false;
    int64_t digits = 0;
    if (!parseNumber(frac, digits)) return false;
    frac_ns = digits;
    // Scales the digits to nanoseconds by how many there are: "1.25" gives 25, multiplied by ten
    // seven times to 250000000, and so 1250000000 ns in all.
    for (size_t i = frac.size(); i < 9; ++i) frac_ns *= 10;
  }
  ns = (whole * 1000000000 + frac_ns) * (negative ? -1 : 1);
  return true;
}

// Leaves `side` untouched when the letter names none.
bool parseSide(std::string_view field, Side& side) {
  const std::optional<Side> s = sideFromLetter(field);
  if (s) side = *s;
  return s.has_value();
}

// Splits one CSV line into its fields, quotes taken off; false for an unclosed quote.
bool splitFields(std::string_view line, std::vector<std::string>& fields) {
  fields.clear();
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // A doubled quote inside quotes stands for one quote, and the second is skipped so that it
      // does not close the field. This test must come before the one for a single quote.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.push_back(std::move(field));
      // A moved-from string has no guaranteed content, so it is cleared before the next field is
      // gathered.
      field.clear();
    } else {
      field += c;
    }
  }
  // The last field has no comma after it. An empty line thus gives one empty field, and a trailing
  // comma adds an empty one.
  fields.push_back(std::move(field));
  return !quoted;
}

// ---- The columns, in file order: each one's name, how a row writes it and reads it back.

struct Column {
  // One entry of the table. The lambdas capture nothing, so they convert to plain function
  // pointers and the table can be constexpr. A reader returns false when the field's text is not
  // acceptable, which makes parse reject the row.
  std::string_view name;
  void (*write)(std::string&, const TraceRow&);
  bool (*read)(std::string_view, TraceRow&);
  bool needed;  // a trace without it cannot be read
};

// clang-format off
constexpr Column kColumns[] = {
    {"time_s", [](std::string& o, const TraceRow& r) { appendSeconds(o, r.time_ns); },
     [](std::string_view f, TraceRow& r) { return parseSeconds(f, r.time_ns); }, true},
    {"event", [](std::string& o, const TraceRow& r) { o += eventName(r.event); },
     [](std::string_view f, TraceRow& r) {
       // An empty field is the name of Sample, so it is found like any other; only an unknown word
       // fails.
       const auto e = eventFromName(f);
       if (e) r.event = *e;
       return e.has_value();
     }, true},
    {"phase", [](std::string& o, const TraceRow& r) { o += phaseName(r.phase); },
     [](std::string_view f, TraceRow& r) {
       // No phase has an empty name, so an empty field fails here, though the whole column may be
       // missing.
       const auto p = phaseFromName(f);
       if (p) r.phase = *p;
       return p.has_value();
     }, false},
    {"true_x_mm", [](std::string& o, const TraceRow& r) { appendFixed(o, r.true_x_mm, 1); },
     [](std::string_view f, TraceRow& r) { return parseNumber(f, r.true_x_mm); }, true},
    {"true_y_mm", [](std::string& o, const TraceRow& r) { appendFixed(o, r.true_y_mm, 1); },
     [](std::string_view f, TraceRow& r) { return parseNumber(f, r.true_y_mm); }, true},
    {"true_heading_deg",
     [](std::string& o, const TraceRow& r) { appendFixed(o, r.true_heading_deg, 2); },
     [](std::string_view f, TraceRow& r) { return parseNumber(f, r.true_heading_deg); }, true},
    {"odo_x_mm", [](std::string& o, const TraceRow& r) { appendInt(o, r.odo_x_mm); },
     [](std::string_view f, TraceRow& r) { return parseNumber(f, r.odo_x_mm); }, true},
    {"odo_y_mm", [](std::string& o, const TraceRow& r) { appendInt(o, r.odo_y_mm); },
     [](std::string_view f, TraceRow& r) { return parseNumber(f, r.odo_y_mm); }, true},
    {"odo_heading_deg", [](std::string& o, const TraceRow& r) { appendInt(o, r.odo_heading_deg); },
     [](std::string_view f, TraceRow& r) { return parseNumber(f, r.odo_heading_deg); }, true},
    {"motor_left_pct", [](std::string& o, const TraceRow& r) { appendInt(o, r.motor_left); },
     [](std::string_view f, TraceRow& r) { return parseNumber(f, r.motor_left); }, false},
    {"motor_right_pct", [](std::string& o, const TraceRow& r) { appendInt(o, r.motor_right); },
     [](std::string_view f, TraceRow& r) { return parseNumber(f, r.motor_right); }, false},
    {"front_mm", [](std::string& o, const TraceRow& r) { appendInt(o, r.front_mm); },
     [](std::string_view f, TraceRow& r) { return parseNumber(f, r.front_mm); }, false},
    {"left_mm", [](std::string& o, const TraceRow& r) { appendInt(o, r.left_mm); },
     [](std::string_view f, TraceRow& r) { return parseNumber(f, r.left_mm); }, false},
    {"right_mm", [](std::string& o, const TraceRow& r) { appendInt(o, r.right_mm); },
     [](std::string_view f, TraceRow& r) { return parseNumber(f, r.right_mm); }, false},
    {"front_read_mm", [](std::string& o, const TraceRow& r) { appendOptional(o, r.front_read_mm); },
     [](std::string_view f, TraceRow& r) { return parseOptional(f, r.front_read_mm); }, false},
    {"left_read_mm", [](std::string& o, const TraceRow& r) { appendOptional(o, r.left_read_mm); },
     [](std::string_view f, TraceRow& r) { return parseOptional(f, r.left_read_mm); }, false},
    {"right_read_mm", [](std::string& o, const TraceRow& r) { appendOptional(o, r.right_read_mm); },
     [](std::string_view f, TraceRow& r) { return parseOptional(f, r.right_read_mm); }, false},
    {"encoder_left", [](std::string& o, const TraceRow& r) { appendInt(o, r.encoder_left); },
     [](std::string_view f, TraceRow& r) { return parseNumber(f, r.encoder_left); }, false},
    {"encoder_right", [](std::string& o, const TraceRow& r) { appendInt(o, r.encoder_right); },
     [](std::string_view f, TraceRow& r) { return parseNumber(f, r.encoder_right); }, false},
    {"cell_x", [](std::string& o, const TraceRow& r) { appendInt(o, r.cell.x); },
     [](std::string_view f, TraceRow& r) { return parseNumber(f, r.cell.x); }, false},
    {"cell_y", [](std::string& o, const TraceRow& r) { appendInt(o, r.cell.y); },
     [](std::string_view f, TraceRow& r) { return parseNumber(f, r.cell.y); }, false},
    {"program_x", [](std::string& o, const TraceRow& r) { appendInt(o, r.program_cell.x); },
     [](std::string_view f, TraceRow& r) { return parseNumber(f, r.program_cell.x); }, false},
    {"program_y", [](std::string& o, const TraceRow& r) { appendInt(o, r.program_cell.y); },
     [](std::string_view f, TraceRow& r) { return parseNumber(f, r.program_cell.y); }, false},
    {"program_heading",
     [](std::string& o, const TraceRow& r) { o += sideLetter(r.program_heading); },
     [](std::string_view f, TraceRow& r) { return parseSide(f, r.program_heading); }, false},
    {"code", [](std::string& o, const TraceRow& r) { appendOptional(o, r.code); },
     [](std::string_view f, TraceRow& r) { return parseOptional(f, r.code); }, false},
    {"at_x", [](std::string& o, const TraceRow& r) { if (r.at) appendInt(o, r.at->x); },
     [](std::string_view f, TraceRow& r) {
       // An empty field succeeds and leaves `at` unset, as for a row whose event has no cell.
       if (f.empty()) return true;
       if (!r.at) r.at = Cell{};
       return parseNumber(f, r.at->x);
     }, false},
    {"at_y", [](std::string& o, const TraceRow& r) { if (r.at) appendInt(o, r.at->y); },
     [](std::string_view f, TraceRow& r) {
       if (f.empty()) return true;
       // The cell is created only if at_x has not done so already; a fresh one here would wipe the
       // x just read. If only one coordinate is filled, the other keeps Cell's default.
       if (!r.at) r.at = Cell{};
       return parseNumber(f, r.at->y);
     }, false},
    {"side", [](std::string& o, const TraceRow& r) { if (r.side) o += sideLetter(*r.side); },
     [](std::string_view f, TraceRow& r) {
       if (f.empty()) return true;
       // Parsed into a local first, so that `side` stays absent if the letter is wrong.
       Side s{};
       if (!parseSide(f, s)) return false;
       r.side = s;
       return true;
     }, false},
    {"value", [](std::string& o, const TraceRow& r) { if (r.value) appendTenths(o, *r.value); },
     [](std::string_view f, TraceRow& r) { return parseOptional(f, r.value); }, false},
    {"detail", [](std::string& o, const TraceRow& r) { appendText(o, r.detail); },
     [](std::string_view f, TraceRow& r) {
       // Copied, since `f` views a field of parse's local vector, which is gone when the row is
       // returned.
       r.detail = std::string(f);
       return true;
     }, false},
};
// clang-format on

constexpr size_t kColumnCount = std::size(kColumns);

// The enumerator whose name, by its place in `names`, is `name`.
template <typename Enum, size_t N>
std::optional<Enum> valueNamed(const std::array<std::string_view, N>& names,
                               std::string_view name) {
  // The position found is cast to the enumerator, which is right only while `names` follows the
  // enumeration's order: "route" is found at 2 and gives RunPhase::Route.
  for (size_t i = 0; i < N; ++i) {
    if (names[i] == name) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

}  // namespace

std::string_view eventName(TraceEvent event) {
  return kEventNames[static_cast<size_t>(event)];
}

std::optional<TraceEvent> eventFromName(std::string_view name) {
  return valueNamed<TraceEvent>(kEventNames, name);
}

std::string_view phaseName(RunPhase phase) {
  return kPhaseNames[static_cast<size_t>(phase)];
}

std::optional<RunPhase> phaseFromName(std::string_view name) {
  return valueNamed<RunPhase>(kPhaseNames, name);
}

std::vector<std::string> traceColumnNames() {
  std::vector<std::string> names;
  for (const Column& c : kColumns) names.emplace_back(c.name);
  return names;
}

std::string traceHeaderLine() {
  std::string out;
  for (const Column& c : kColumns) {
    // No column name is empty, so `out` is empty only before the first.
    if (!out.empty()) out += ',';
    out += c.name;
  }
  out += '\n';
  return out;
}

std::string traceRowLine(const TraceRow& row) {
  std::string out;
  out.reserve(160);
  for (size_t i = 0; i < kColumnCount; ++i) {
    if (i > 0) out += ',';
    kColumns[i].write(out, row);
  }
  out += '\n';
  return out;
}

// Maps the known columns to the header's fields by name. Unknown names are ignored here, but their
// fields still count towards the length a row must have.
Expected<TraceColumns> TraceColumns::fromHeader(std::string_view header_line) {
  // Takes off a line end of either style, so a CRLF file does not leave a stray character on the
  // last column's name.
  while (!header_line.empty() && (header_line.back() == '\n' || header_line.back() == '\r')) {
    header_line.remove_suffix(1);
  }
  std::vector<std::string> fields;
  if (!splitFields(header_line, fields)) return Error{"the trace's header line is not CSV"};
  TraceColumns columns;
  columns.fields_ = fields.size();
  // -1 marks a column the header lacks; parse skips it. With a header starting "event,time_s",
  // entry 0, time_s, becomes 1 and entry 1, event, becomes 0.
  columns.field_of_column_.assign(kColumnCount, -1);
  for (size_t f = 0; f < fields.size(); ++f) {
    for (size_t c = 0; c < kColumnCount; ++c) {
      // If a name appears twice, the later field wins.
      if (fields[f] == kColumns[c].name) columns.field_of_column_[c] = static_cast<int>(f);
    }
  }
  for (size_t c = 0; c < kColumnCount; ++c) {
    if (kColumns[c].needed && columns.field_of_column_[c] < 0) {
      return Error{"the trace has no column " + std::string(kColumns[c].name)};
    }
  }
  return columns;
}

// The columns are read in the table's order, whatever order the file has, and the first field that
// fails ends the row with an error, so no half-read row is returned.
Expected<TraceRow> TraceColumns::parse(std::string_view line) const {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  std::vector<std::string> fields;
  if (!splitFields(line, fields) || fields.size() != fields_) {
    return Error{"a trace row has " + std::to_string(fields.size()) + " fields, not " +
                 std::to_string(fields_)};
  }
  TraceRow row;
  for (size_t c = 0; c < kColumnCount; ++c) {
    const int f = field_of_column_[c];
    // The row keeps TraceRow's default for a column the trace does not have.
    if (f < 0) continue;
    if (!kColumns[c].read(fields[static_cast<size_t>(f)], row)) {
      return Error{"the trace's " + std::string(kColumns[c].name) + " field '" +
                   fields[static_cast<size_t>(f)] + "' does not read"};
    }
  }
  return row;
}

}  // namespace sim
