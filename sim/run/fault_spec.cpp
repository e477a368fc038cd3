/*
 * Converts faults between their text form and the Fault struct, in both directions. parseFault()
 * cuts the spec at the @, lets parseBody() read the kind and arguments from the colon-separated
 * fields, and then reads the time itself, because its form depends on the kind. formatFault() uses
 * the same name tables and writes numbers that read back exactly, which keeps the round trip
 * exact. Errors go through bad(), which quotes the whole spec.
 */
#include "sim/run/fault_spec.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

namespace sim {
namespace {

// Each name at the index the fault keeps.
constexpr const char* kSensorNames[] = {"front", "left", "right", "back"};
constexpr const char* kWheelNames[] = {"left", "right"};
constexpr const char* kExpanderNames[] = {"0x20", "0x21", "0x27"};
// Runs parallel to kExpanderNames: an index found in one is used in the other, so entries must be
// added or moved in both.
constexpr int kExpanderAddresses[] = {0x20, 0x21, 0x27};

// Empty parts are kept, so "a::b" gives three parts and an empty string gives one. The result
// therefore has at least one element, and parseBody() can read p[0] unchecked.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t begin = 0;
  for (;;) {
    const size_t at = s.find(sep, begin);
    parts.push_back(s.substr(begin, at == std::string::npos ? std::string::npos : at - begin));
    if (at == std::string::npos) return parts;
    // After a trailing separator this equals the string's length, which find and substr both
    // accept, and the last part comes out empty.
    begin = at + 1;
  }
}

// A whole finite number, nothing after it.
std::optional<double> number(const std::string& s) {
  // strtod would skip a leading space and accept a plus sign, so both are turned away first. The
  // empty test guards front().
  if (s.empty() || s.front() == ' ' || s.front() == '+') return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // Leftover text as in "1.5x" leaves end short of the string's end. The finite test refuses "inf"
  // and "nan", which strtod accepts, and values too large for a double.
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The shortest text that reads back as the same double. Fixed notation: an exponent's
// minus sign would split board:gone's T1-T2.
std::string numberText(double v) {
  char buf[400];  // the longest finite double in fixed notation is 309 digits and a sign
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  // to_chars writes no terminating null, so the length comes from r.ptr.
  return std::string(buf, r.ptr);
}

// The match is exact and case-sensitive. The result is an index into the table, whose size the
// compiler deduces.
template <size_t N>
std::optional<int> choice(const std::string& s, const char* const (&names)[N]) {
  for (size_t i = 0; i < N; ++i) {
    if (s == names[i]) return static_cast<int>(i);
  }
  return std::nullopt;
}

Error bad(const std::string& spec, const std::string& why) {
  return Error{"bad fault '" + spec + "': " + why};
}

// The fault's kind and arguments, from the part before any @.
Expected<Fault> parseBody(const std::string& spec, const std::string& body) {
  const std::vector<std::string> p = split(body, ':');
  const std::string& name = p[0];
  // Counts the fields after the name. Each branch tests it together with the name, so p[1] and
  // p[2] are read only when they exist, and a wrong count falls through to the final error.
  auto args = [&](size_t n) { return p.size() == n + 1; };
  Fault f;
  // Stores the value in f.amount and returns nothing on success, or returns the error for the
  // caller to pass on. Zero is refused, 1 is allowed.
  auto probability = [&](const std::string& s) -> std::optional<Error> {
    const auto v = number(s);
    if (!v || *v <= 0.0 || *v > 1.0) return bad(spec, "a probability in (0, 1] expected");
    f.amount = *v;
    return std::nullopt;
  };
  auto wheel = [&](const std::string& s) -> std::optional<Error> {
    const auto w = choice(s, kWheelNames);
    if (!w) return bad(spec, "wheel left or right expected");
    f.wheel = *w;
    return std::nullopt;
  };

  if (name == "tof-fail" && args(1)) {
    const auto s = choice(p[1], kSensorNames);
    if (!s) return bad(spec, "sensor front, left, right or back expected");
    f.kind = FaultKind::TofFail;
    f.sensor = *s;
  } else if (name == "tof-timeout" && args(1)) {
    f.kind = FaultKind::TofTimeout;
    if (auto e = probability(p[1])) return *e;
  } else if (name == "noise" && args(1)) {
    const auto v = number(p[1]);
    if (!v || *v <= 0.0 || *v > 1000.0) return bad(spec, "noise in mm (0, 1000] expected");
    f.kind = FaultKind::Noise;
    f.amount = *v;
  } else if (name == "i2c-dead" && args(1)) {
    const auto a = choice(p[1], kExpanderNames);
    if (!a) return bad(spec, "expander address 0x20, 0x21 or 0x27 expected");
    f.kind = FaultKind::I2cDead;
    // The index found among the names picks the number: "0x27" is index 2 and gives 0x27.
    f.address = kExpanderAddresses[*a];
  } else if (name == "wheel-stall" && args(1)) {
    f.kind = FaultKind::WheelStall;
    if (auto e = wheel(p[1])) return *e;
  } else if (name == "wheel-slip" && args(2)) {
    f.kind = FaultKind::WheelSlip;
    if (auto e = wheel(p[1])) return *e;
    const auto v = number(p[2]);
    // Both ends are excluded, so the share of travel the injector derives as 1 - F stays above
    // zero.
    if (!v || *v <= 0.0 || *v >= 1.0) return bad(spec, "a slip fraction in (0, 1) expected");
    f.amount = *v;
  } else if (name == "board" && p.size() >= 2) {
    // The word after "board" counts as a field itself, so board:garbage:0.1 has two.
    if (p[1] == "refuse" && args(1)) {
      f.kind = FaultKind::BoardRefuse;
    } else if (p[1] == "silent" && args(1)) {
      f.kind = FaultKind::BoardSilent;
    } else if (p[1] == "garbage" && args(2)) {
      f.kind = FaultKind::BoardGarbage;
      if (auto e = probability(p[2])) return *e;
    } else if (p[1] == "gone" && args(1)) {
      // The times are still unset here; parseFault() demands them for this kind.
      f.kind = FaultKind::BoardGone;
    } else {
      return bad(spec, "board:refuse, board:silent, board:garbage:P or board:gone expected");
    }
  } else {
    return bad(spec, "unknown fault or wrong number of fields");
  }
  return f;
}

}  // namespace

Expected<Fault> parseFault(const std::string& spec) {
  const size_t at = spec.find('@');
  if (at != std::string::npos && spec.find('@', at + 1) != std::string::npos) {
    return bad(spec, "more than one @");
  }
  const std::string when = at == std::string::npos ? "" : spec.substr(at + 1);
  // Tells "noise:5@", which is an error, from "noise:5", which starts at 0.
  if (at != std::string::npos && when.empty()) return bad(spec, "a time expected after @");
  // With no @, at is npos and substr returns the whole spec.
  Expected<Fault> parsed = parseBody(spec, spec.substr(0, at));
  if (!parsed) return parsed;
  Fault f = *parsed;

  // The time: T, or T1-T2 for a board that goes and comes back.
  if (f.kind == FaultKind::BoardGone) {
    // Exactly two parts are required, so a negative time or an exponent such as 1e-3 adds a dash
    // and is refused. A missing @ leaves one empty part and fails the same way.
    const std::vector<std::string> t = split(when, '-');
    const auto t1 = t.size() == 2 ? number(t[0]) : std::nullopt;
    const auto t2 = t.size() == 2 ? number(t[1]) : std::nullopt;
    if (!t1 || !t2 || *t1 < 0.0 || *t2 <= *t1) {
      return bad(spec, "board:gone needs @T1-T2 with 0 <= T1 < T2");
    }
    f.from_s = *t1;
    f.until_s = *t2;
    return f;
  }
  if (!when.empty()) {
    const auto t = number(when);
    if (!t || *t < 0.0) return bad(spec, "a start time in seconds >= 0 expected after @");
    f.from_s = *t;
  }
  return f;
}

// The sensor and wheel numbers index the name tables unchecked, so the fault must hold values in
// the ranges parseFault() produces.
std::string formatFault(const Fault& f) {
  std::string body;
  switch (f.kind) {
    case FaultKind::TofFail:
      body = std::string("tof-fail:") + kSensorNames[f.sensor];
      break;
    case FaultKind::TofTimeout:
      body = "tof-timeout:" + numberText(f.amount);
      break;
    case FaultKind::Noise:
      body = "noise:" + numberText(f.amount);
      break;
    case FaultKind::I2cDead:
      for (size_t i = 0; i < std::size(kExpanderAddresses); ++i) {
        if (kExpanderAddresses[i] == f.address) body = std::string("i2c-dead:") + kExpanderNames[i];
      }
      break;
    case FaultKind::WheelStall:
      body = std::string("wheel-stall:") + kWheelNames[f.wheel];
      break;
    case FaultKind::WheelSlip:
      body = std::string("wheel-slip:") + kWheelNames[f.wheel] + ":" + numberText(f.amount);
      break;
    case FaultKind::BoardRefuse:
      body = "board:refuse";
      break;
    case FaultKind::BoardSilent:
      body = "board:silent";
      break;
    case FaultKind::BoardGarbage:
      body = "board:garbage:" + numberText(f.amount);
      break;
    case FaultKind::BoardGone:
      // Both times are written even when the first is 0, since this kind cannot be parsed without
      // them.
      return "board:gone@" + numberText(f.from_s) + "-" + numberText(f.until_s);
  }
  // A start of 0 is left out, so "noise:5@0" comes back as "noise:5", which parses to the same
  // fault.
  return f.from_s == 0.0 ? body : body + "@" + numberText(f.from_s);
}

int faultIoVersion(FaultKind kind) {
  switch (kind) {
    case FaultKind::TofFail:
    case FaultKind::TofTimeout:
    case FaultKind::I2cDead:
      return 8;
    case FaultKind::BoardRefuse:
    case FaultKind::BoardSilent:
    case FaultKind::BoardGarbage:
    case FaultKind::BoardGone:
      return 7;
    case FaultKind::Noise:
    case FaultKind::WheelStall:
    case FaultKind::WheelSlip:
      return 0;
  }
  // Reached only by a value outside the enum, as each enumerator returns above.
  return 0;
}

}  // namespace sim
