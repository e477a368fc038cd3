/*
 * Turns the KEY = VALUE text of a robot profile into a checked RobotProfile, and writes a profile
 * back as canonical text. One table of numeric fields serves both directions: each entry pairs a
 * key with its range and an accessor into the profile, so parsing, range messages, noise scaling
 * and output share it. Reading splits the text into entries, fills the profile from a built-in
 * base if one is named, applies the entries over it, looks for missing keys, scales the noise, and
 * last checks figures against each other. That order matters, because the scaling and the
 * cross-checks need the final values. The first fault ends the reading with a message that names
 * the text and, where one is known, the line.
 */
#include "sim/world/robot_profile.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

#include "sim/world/builtin_profiles.h"

namespace sim {

namespace {

// A base may itself name a base; this bounds such a chain, and so a loop of them.
constexpr int kMaxBaseDepth = 4;
// Longest piece of a bad line quoted back in a message.
constexpr size_t kQuotedChars = 40;

// The upper bound always belongs to the range; `above_lo` excludes only the lower one. So {0,
// 1000, true} takes 0.001 and 1000 but not 0.
struct Range {
  double lo;
  double hi;
  bool above_lo = false;  // lo itself is not allowed
};

// One number of a profile: its key, where it lives, what it may be.
struct Field {
  std::string key;
  Range range;
  bool noise = false;  // scaled by noise_scale
  // Gives a reference into the profile passed in, so one accessor both reads and writes the
  // figure. It needs a profile that is not const.
  std::function<double&(RobotProfile&)> real;
  // A figure most robots share may be left out, even without a base; it then keeps this
  // value, and the canonical text writes it only where it differs.
  std::optional<double> fallback = std::nullopt;
};

// A field that must be given when the text names no base. `noise` comes last so that only the
// figures noise_scale multiplies have to mention it.
Field real(std::string key, Range range, std::function<double&(RobotProfile&)> at,
           bool noise = false) {
  return Field{std::move(key), range, noise, std::move(at)};
}

// Reading never stores `fallback`: a key left out keeps what RobotProfile is initialised with. The
// two must be equal, as 1.0 is here and in RobotParams::tyre_scale, or text that omits the key
// would read back as another value.
Field optionalReal(std::string key, Range range, double fallback,
                   std::function<double&(RobotProfile&)> at) {
  return Field{std::move(key), range, false, std::move(at), fallback};
}

// Every number, in the order the canonical text writes them. The ranges keep a run sane
// (no step so fine that a run never ends, no negative lag); what lies inside is the
// experimenter's business.
const std::vector<Field>& fields() {
  // Built on the first call and not changed afterwards, so pointers and references to its entries
  // stay good for the rest of the run.
  static const std::vector<Field> table = [] {
    std::vector<Field> f;
    f.push_back(real("maze.cell_pitch_mm", {50, 2000},
                     [](RobotProfile& p) -> double& { return p.params.cell_pitch_mm; }));
    f.push_back(real("maze.wall_thickness_mm", {1, 100},
                     [](RobotProfile& p) -> double& { return p.params.wall_thickness_mm; }));
    f.push_back(real("body.wheel_base_mm", {10, 1000},
                     [](RobotProfile& p) -> double& { return p.params.wheel_base_mm; }));
    f.push_back(real("body.front_mm", {0, 1000, true},
                     [](RobotProfile& p) -> double& { return p.params.footprint.front_mm; }));
    f.push_back(real("body.back_mm", {0, 1000},
                     [](RobotProfile& p) -> double& { return p.params.footprint.back_mm; }));
    f.push_back(real("body.half_width_mm", {0, 1000, true},
                     [](RobotProfile& p) -> double& { return p.params.footprint.half_width_mm; }));
    f.push_back(real("body.step_s", {1e-5, 0.01},
                     [](RobotProfile& p) -> double& { return p.params.step_s; }));
    f.push_back(real("encoder.pulses_per_mm", {0, 1000, true},
                     [](RobotProfile& p) -> double& { return p.params.pulses_per_mm; }));
    // The lambdas outlive the loop, so they capture the wheel index by value; a reference would
    // dangle once the table is built.
    for (const size_t wheel : {size_t{0}, size_t{1}}) {
      f.push_back(
          optionalReal(wheel == 0 ? "tyre.left.scale" : "tyre.right.scale", {0.5, 2}, 1.0,
                       [wheel](RobotProfile& p) -> double& { return p.params.tyre_scale[wheel]; }));
    }
    for (const bool left : {true, false}) {
      const std::string m = left ? "motor.left." : "motor.right.";
      // Picks the motor anew in whichever profile it is handed. The four accessors below each keep
      // their own copy of this lambda.
      auto motor = [left](RobotProfile& p) -> MotorParams& {
        return left ? p.params.left_motor : p.params.right_motor;
      };
      f.push_back(real(m + "gain_mm_s_per_pct", {0, 1000, true},
                       [motor](RobotProfile& p) -> double& { return motor(p).gain_mm_s_per_pct; }));
      f.push_back(real(m + "dead_band_pct", {0, 99},
                       [motor](RobotProfile& p) -> double& { return motor(p).dead_band_pct; }));
      f.push_back(real(m + "lag_s", {0.001, 10},
                       [motor](RobotProfile& p) -> double& { return motor(p).lag_s; }));
      f.push_back(real(m + "coast_friction_mm_s2", {0, 1e5}, [motor](RobotProfile& p) -> double& {
        return motor(p).coast_friction_mm_s2;
      }));
    }
    // The position in this array is also the index into params.sensors, so reordering the names
    // would attach the keys to other mounts.
    const char* sensors[] = {"front", "left", "right", "back"};  // RangeSensor's order
    for (size_t i = 0; i < std::size(sensors); ++i) {
      const std::string s = std::string("sensor.") + sensors[i] + ".";
      f.push_back(real(s + "forward_mm", {-1000, 1000},
                       [i](RobotProfile& p) -> double& { return p.params.sensors[i].forward_mm; }));
      f.push_back(real(s + "left_mm", {-1000, 1000},
                       [i](RobotProfile& p) -> double& { return p.params.sensors[i].left_mm; }));
      f.push_back(real(s + "angle_deg", {-360, 360},
                       [i](RobotProfile& p) -> double& { return p.params.sensors[i].angle_deg; }));
    }
    f.push_back(real("processor.busy_round_ns", {0, 1000, true},
                     [](RobotProfile& p) -> double& { return p.busy_round_ns; }));
    f.push_back(real(
        "noise.motor_gain_sd", {0, 0.5},
        [](RobotProfile& p) -> double& { return p.noise.motor_gain_sd; }, true));
    f.push_back(real(
        "noise.dead_band_sd_pct", {0, 50},
        [](RobotProfile& p) -> double& { return p.noise.dead_band_sd_pct; }, true));
    f.push_back(real(
        "noise.lag_sd", {0, 0.5}, [](RobotProfile& p) -> double& { return p.noise.lag_sd; }, true));
    f.push_back(real(
        "noise.wheel_scale_sd", {0, 0.5},
        [](RobotProfile& p) -> double& { return p.noise.wheel_scale_sd; }, true));
    f.push_back(real(
        "noise.slip_sd", {0, 0.5}, [](RobotProfile& p) -> double& { return p.noise.slip_sd; },
        true));
    // A time, not a size of noise: noise_scale leaves it.
    f.push_back(real("noise.slip_correlation_s", {0.001, 1000},
                     [](RobotProfile& p) -> double& { return p.noise.slip_correlation_s; }));
    f.push_back(real(
        "noise.range_sd_mm", {0, 1000},
        [](RobotProfile& p) -> double& { return p.noise.range_sd_mm; }, true));
    f.push_back(real(
        "noise.range_timeout_rate", {0, 1},
        [](RobotProfile& p) -> double& { return p.noise.range_timeout_rate; }, true));
    return f;
  }();
  return table;
}

// Null for a key that is not in the table, which also covers the keys that are not numbers, such
// as "io"; apply() deals with those before it asks here.
const Field* fieldNamed(std::string_view key) {
  for (const Field& f : fields()) {
    if (f.key == key) return &f;
  }
  return nullptr;
}

// to_chars without a precision writes the shortest text that from_chars reads back as the same
// double, so a profile written out loses nothing. Such text takes at most 24 characters, so the
// buffer suffices and the error code is not looked at.
std::string numberText(double v) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

std::string rangeText(const Field& f) {
  const std::string lo = numberText(f.range.lo), hi = numberText(f.range.hi);
  if (f.range.above_lo) return "a number above " + lo + " and at most " + hi;
  return "a number from " + lo + " to " + hi;
}

bool inRange(const Field& f, double v) {
  return (f.range.above_lo ? v > f.range.lo : v >= f.range.lo) && v <= f.range.hi;
}

// A piece of the text fit to quote back: printable ASCII, cut short.
std::string quoted(std::string_view s) {
  std::string out;
  // Works byte by byte: a character of two UTF-8 bytes becomes two question marks, and the limit
  // of 40 counts bytes of the input.
  for (char c : s.substr(0, kQuotedChars)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
  if (s.size() > kQuotedChars) out += "...";
  return "\"" + out + "\"";
}

// Dropping '\r' as well lets text with CRLF line ends read like text with LF. The result is a view
// into the argument and owns nothing.
std::string_view trimmed(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

std::optional<double> realNumber(std::string_view s) {
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole string must be used up, so "3mm" is refused rather than read as 3. from_chars also
  // accepts "inf" and "nan", hence the test for a finite value.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

constexpr size_t kLongestName = 64;

bool isName(std::string_view s) {
  // With '/' outside the allowed characters and no leading '.', a name can be neither a path of
  // several parts nor "..". This matters for description.file, which is checked here too.
  if (s.empty() || s.size() > kLongestName || s[0] == '.' || s[0] == '-') return false;
  for (char c : s) {
    if (!isNameCharacter(c)) return false;
  }
  return true;
}

// Key and value are copies without surrounding blanks; `line` counts from 1 in the text they came
// from.
struct Entry {
  std::string key;
  std::string value;
  int line;
};

// Reads one text. A base gets a Reader of its own, one level deeper, with its own entries and
// noise scale. read() is meant to run once per object, since split() appends to `entries_`.
class Reader {
 public:
  Reader(std::string_view text, const std::string& where, int depth)
      : text_(text), where_(where), depth_(depth) {}

  Expected<RobotProfile> read();

 private:
  Error at(int line, const std::string& message) const {
    return Error{where_ + ":" + std::to_string(line) + ": " + message};
  }
  Error overall(const std::string& message) const { return Error{where_ + ": " + message}; }
  const Entry* entryFor(std::string_view key) const {
    for (const Entry& e : entries_) {
      if (e.key == key) return &e;
    }
    return nullptr;
  }
  // The line of the first of `keys` this text gives, or 0.
  int lineOf(std::initializer_list<std::string_view> keys) const {
    // The order of `keys` decides, not their order in the text. Lines count from 1, which leaves 0
    // free to mean that this text gives none of them.
    for (std::string_view k : keys) {
      if (const Entry* e = entryFor(k)) return e->line;
    }
    return 0;
  }
  // A figure taken from a base has no line in this text, so a fault in it may be reported against
  // the text as a whole.
  Error about(std::initializer_list<std::string_view> keys, const std::string& message) const {
    const int line = lineOf(keys);
    return line > 0 ? at(line, message) : overall(message);
  }

  std::optional<Error> split();
  std::optional<Error> apply(const Entry& e, RobotProfile& p);
  std::optional<Error> check(const RobotProfile& p) const;

  std::string_view text_;
  // A reference, so the caller's string must outlive the Reader. For a base it is the value held
  // in the outer Reader's `entries_`, which stays put while the base is read.
  const std::string& where_;
  int depth_;
  std::vector<Entry> entries_;
  double noise_scale_ = 1.0;
};

// The text's KEY = VALUE lines, each key once.
std::optional<Error> Reader::split() {
  // std::less<> lets find() take a string_view without building a string first.
  std::map<std::string, int, std::less<>> first_line;
  int number = 0;
  size_t start = 0;
  while (start < text_.size()) {
    size_t end = text_.find('\n', start);
    if (end == std::string_view::npos) end = text_.size();
    std::string_view line = text_.substr(start, end - start);
    // When the last line has no newline, this goes one past the end of the text, which ends the
    // loop.
    start = end + 1;
    ++number;
    // A '#' starts a comment anywhere in a line, so no value can contain one. Lines left empty are
    // skipped but still counted, which keeps the numbers in messages true to the text.
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    line = trimmed(line);
    if (line.empty()) continue;
    // Only the first '=' separates: "a = b=c" gives key "a" and value "b=c".
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
      return at(number, "expected KEY = VALUE, not " + quoted(line));
    const std::string_view key = trimmed(line.substr(0, eq));
    const std::string_view value = trimmed(line.substr(eq + 1));
    if (key.empty()) return at(number, "a value without a key: " + quoted(line));
    if (value.empty()) return at(number, std::string(key) + ": no value");
    if (const auto seen = first_line.find(key); seen != first_line.end()) {
      return at(number, std::string(key) + " is given twice (first on line " +
                            std::to_string(seen->second) + ")");
    }
    first_line.emplace(std::string(key), number);
    entries_.push_back({std::string(key), std::string(value), number});
  }
  return std::nullopt;
}

// Writes one entry into `p`, or returns the fault; an empty result means success. Keys with a
// value of their own kind come first, and what remains must be a number from the table.
std::optional<Error> Reader::apply(const Entry& e, RobotProfile& p) {
  const std::string& v = e.value;
  if (e.key == "base") return std::nullopt;  // taken first, in read()
  if (e.key == "name") {
    if (!isName(v)) {
      return at(e.line, "name must be letters, digits, '.', '-' and '_' (at most " +
                            std::to_string(kLongestName) + "), not " + quoted(v));
    }
    p.name = v;
    return std::nullopt;
  }
  if (e.key == "io") {
    if (v != "7" && v != "8") return at(e.line, "io must be 7 or 8, not " + quoted(v));
    p.io_version = v == "7" ? 7 : 8;
    return std::nullopt;
  }
  if (e.key == "description.file") {
    if (!isName(v)) {
      return at(e.line, "description.file must be a file name of descriptions/, not " + quoted(v));
    }
    p.params.description_file = v;
    return std::nullopt;
  }
  if (e.key == "settle") {
    if (v != "grid" && v != "none")
      return at(e.line, "settle must be grid or none, not " + quoted(v));
    p.settle = v == "grid" ? Settle::OnGrid : Settle::Never;
    return std::nullopt;
  }
  if (e.key == "noise_scale") {
    const std::optional<double> scale = realNumber(v);
    if (!scale || *scale < 0 || *scale > 100) {
      return at(e.line, "noise_scale must be a number from 0 to 100, not " + quoted(v));
    }
    // Only remembered here. read() multiplies after all entries are in, so the place of the
    // noise_scale line among the others makes no difference.
    noise_scale_ = *scale;
    return std::nullopt;
  }
  const Field* f = fieldNamed(e.key);
  if (f == nullptr) return at(e.line, "unknown field " + quoted(e.key));
  const std::optional<double> number = realNumber(v);
  if (!number || !inRange(*f, *number)) {
    return at(e.line, e.key + " must be " + rangeText(*f) + ", not " + quoted(v));
  }
  f->real(p) = *number;
  return std::nullopt;
}

// What no single field can say: figures that must agree.
std::optional<Error> Reader::check(const RobotProfile& p) const {
  const RobotParams& r = p.params;
  // Each figure can be within its own range and the pair still be impossible: a pitch of 60 and a
  // thickness of 80 both pass alone. Equal values are refused too.
  if (!(r.wall_thickness_mm < r.cell_pitch_mm)) {
    return about({"maze.wall_thickness_mm", "maze.cell_pitch_mm"},
                 "maze.wall_thickness_mm " + numberText(r.wall_thickness_mm) +
                     " must be below maze.cell_pitch_mm " + numberText(r.cell_pitch_mm));
  }
  if (p.noise.slip_correlation_s < r.step_s) {
    return about({"noise.slip_correlation_s", "body.step_s"},
                 "noise.slip_correlation_s " + numberText(p.noise.slip_correlation_s) +
                     " must be at least body.step_s " + numberText(r.step_s));
  }
  // Sees the rate after scaling, so a noise_scale of 0 lets an io 7 profile build on a base whose
  // rate is above 0.
  if (p.io_version == 7 && p.noise.range_timeout_rate > 0) {
    return about({"noise.range_timeout_rate", "io", "noise_scale"},
                 "noise.range_timeout_rate must be 0 on an io 7 robot: the IO board's "
                 "distance readings do not time out");
  }
  return std::nullopt;
}

Expected<RobotProfile> Reader::read() {
  if (std::optional<Error> e = split()) return *e;
  RobotProfile p;
  // Looked up before any entry is applied, so the base is only a starting point and this text's
  // values win even when they stand above the base line.
  const Entry* base_entry = entryFor("base");
  const int base_line = base_entry ? base_entry->line : 0;
  if (base_entry) {
    const std::string& base = base_entry->value;
    const std::optional<std::string_view> text = builtinProfileText(base);
    if (!text) {
      return at(base_line, "base " + quoted(base) + " is not a built-in profile (" +
                               builtinProfileList() + ")");
    }
    // The outermost text has depth 0, so a chain may go four bases down; a base line found at
    // depth 4 is refused. Profiles that name each other end here instead of recursing without
    // limit.
    if (depth_ >= kMaxBaseDepth) return at(base_line, "base " + base + ": bases nest too deep");
    // The base goes through the complete reading, with its own missing keys, scaling and checks,
    // so it must be a valid profile by itself. Its noise figures arrive already scaled: a base
    // with 3 and noise_scale 2 hands over 6, and a noise_scale of 0.5 here makes that 3 again.
    Expected<RobotProfile> from = Reader(*text, base, depth_ + 1).read();
    if (!from) return at(base_line, "base " + base + ": " + from.message());
    p = *from;
  }
  for (const Entry& e : entries_) {
    if (std::optional<Error> error = apply(e, p)) return *error;
  }
  std::vector<std::string> missing;
  // Required even with a base, so a derived profile cannot pass under the name of the one it
  // builds on.
  if (lineOf({"name"}) == 0) missing.push_back("name");
  if (base_line == 0) {
    for (std::string_view key : {"io", "settle", "description.file"}) {
      if (lineOf({key}) == 0) missing.emplace_back(key);
    }
    for (const Field& f : fields()) {
      // Fields with a fallback are not missed; they keep their initial value in `p`.
      if (lineOf({f.key}) == 0 && !f.fallback) missing.push_back(f.key);
    }
  }
  if (!missing.empty()) {
    constexpr size_t kNamed = 4;
    std::string list;
    // Names the first four and counts the rest: six missing keys give four names "and 2 more".
    for (size_t i = 0; i < missing.size() && i < kNamed; ++i) list += (i ? ", " : "") + missing[i];
    if (missing.size() > kNamed) {
      list += " and " + std::to_string(missing.size() - kNamed) + " more";
    }
    return overall("missing " + list + (base_line == 0 ? " (or a base to take them from)" : ""));
  }
  if (noise_scale_ != 1.0) {
    for (const Field& f : fields()) {
      if (!f.noise) continue;
      // A reference into `p`, so the assignment below changes the profile itself. The product is
      // tested before it is stored: a motor_gain_sd of 0.02 with noise_scale 30 would come to
      // about 0.6, above the limit of 0.5.
      double& v = f.real(p);
      const double scaled = v * noise_scale_;
      if (!inRange(f, scaled)) {
        return about({"noise_scale"}, "noise_scale " + numberText(noise_scale_) + " takes " +
                                          f.key + " to " + numberText(scaled) + "; it must be " +
                                          rangeText(f));
      }
      v = scaled;
    }
  }
  if (std::optional<Error> e = check(p)) return *e;
  return p;
}

}  // namespace

// `where` is the prefix of each message, as in "WHERE:LINE: what".
Expected<RobotProfile> parseRobotProfile(std::string_view text, const std::string& where) {
  return Reader(text, where, 0).read();
}

// The text names no base and carries no noise_scale: the figures are written as they stand,
// already scaled, so reading them back does not scale them twice. Nothing is validated on the way
// out.
std::string robotProfileText(const RobotProfile& profile) {
  RobotProfile copy = profile;  // the fields' accessors give references
  std::string out = "name = " + profile.name + "\n";
  out += "io = " + std::to_string(profile.io_version) + "\n";
  out += std::string("settle = ") + (profile.settle == Settle::OnGrid ? "grid" : "none") + "\n";
  out += "description.file = " + profile.params.description_file + "\n";
  for (const Field& f : fields()) {
    const double v = f.real(copy);
    // Left out when it equals the fallback, because a reader of this text ends up with that value
    // anyway.
    if (f.fallback && v == *f.fallback) continue;
    out += f.key + " = " + numberText(v) + "\n";
  }
  return out;
}

}  // namespace sim
