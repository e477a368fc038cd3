#include "sim/run/fault_spec.h"

#include <cmath>
#include <cstdlib>
#include <vector>


namespace sim {
namespace {

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t begin = 0;
  for (;;) {
    const size_t at = s.find(sep, begin);
    parts.push_back(s.substr(begin, at == std::string::npos ? std::string::npos : at - begin));
    if (at == std::string::npos) return parts;
    begin = at + 1;
  }
}

// A whole finite number, nothing after it.
std::optional<double> number(const std::string& s) {
  if (s.empty() || s.front() == ' ' || s.front() == '+') return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<int> choice(const std::string& s, std::initializer_list<const char*> names) {
  int i = 0;
  for (const char* n : names) {
    if (s == n) return i;
    ++i;
  }
  return std::nullopt;
}

bool fail(std::string* error, const std::string& spec, const std::string& why) {
  if (error) *error = "bad fault '" + spec + "': " + why;
  return false;
}

bool parseBody(const std::string& spec, const std::string& body, const std::string& when, Fault& f,
               std::string* error) {
  const std::vector<std::string> p = split(body, ':');
  const std::string& name = p[0];
  auto args = [&](size_t n) { return p.size() == n + 1; };
  auto probability = [&](const std::string& s) -> bool {
    const auto v = number(s);
    if (!v || *v <= 0.0 || *v > 1.0) return fail(error, spec, "a probability in (0, 1] expected");
    f.amount = *v;
    return true;
  };
  auto wheel = [&](const std::string& s) -> bool {
    const auto w = choice(s, {"left", "right"});
    if (!w) return fail(error, spec, "wheel left or right expected");
    f.wheel = *w;
    return true;
  };

  if (name == "tof-fail" && args(1)) {
    const auto s = choice(p[1], {"front", "left", "right", "back"});
    if (!s) return fail(error, spec, "sensor front, left, right or back expected");
    f.kind = FaultKind::TofFail;
    f.sensor = *s;
  } else if (name == "tof-timeout" && args(1)) {
    f.kind = FaultKind::TofTimeout;
    if (!probability(p[1])) return false;
  } else if (name == "noise" && args(1)) {
    const auto v = number(p[1]);
    if (!v || *v <= 0.0 || *v > 1000.0) return fail(error, spec, "noise in mm (0, 1000] expected");
    f.kind = FaultKind::Noise;
    f.amount = *v;
  } else if (name == "i2c-dead" && args(1)) {
    const auto a = choice(p[1], {"0x20", "0x21", "0x27"});
    if (!a) return fail(error, spec, "expander address 0x20, 0x21 or 0x27 expected");
    constexpr int kAddresses[] = {0x20, 0x21, 0x27};
    f.kind = FaultKind::I2cDead;
    f.address = kAddresses[*a];
  } else if (name == "wheel-stall" && args(1)) {
    f.kind = FaultKind::WheelStall;
    if (!wheel(p[1])) return false;
  } else if (name == "wheel-slip" && args(2)) {
    f.kind = FaultKind::WheelSlip;
    if (!wheel(p[1])) return false;
    const auto v = number(p[2]);
    if (!v || *v <= 0.0 || *v >= 1.0)
      return fail(error, spec, "a slip fraction in (0, 1) expected");
    f.amount = *v;
  } else if (name == "board" && p.size() >= 2) {
    if (p[1] == "refuse" && args(1)) {
      f.kind = FaultKind::BoardRefuse;
    } else if (p[1] == "silent" && args(1)) {
      f.kind = FaultKind::BoardSilent;
    } else if (p[1] == "garbage" && args(2)) {
      f.kind = FaultKind::BoardGarbage;
      if (!probability(p[2])) return false;
    } else if (p[1] == "gone" && args(1)) {
      f.kind = FaultKind::BoardGone;
    } else {
      return fail(error, spec,
                  "board:refuse, board:silent, board:garbage:P or board:gone expected");
    }
  } else {
    return fail(error, spec, "unknown fault or wrong number of fields");
  }

  // The time: T, or T1-T2 for a board that goes and comes back.
  if (f.kind == FaultKind::BoardGone) {
    const std::vector<std::string> t = split(when, '-');
    const auto t1 = t.size() == 2 ? number(t[0]) : std::nullopt;
    const auto t2 = t.size() == 2 ? number(t[1]) : std::nullopt;
    if (!t1 || !t2 || *t1 < 0.0 || *t2 <= *t1)
      return fail(error, spec, "board:gone needs @T1-T2 with 0 <= T1 < T2");
    f.from_s = *t1;
    f.until_s = *t2;
    return true;
  }
  if (!when.empty()) {
    const auto t = number(when);
    if (!t || *t < 0.0) return fail(error, spec, "a start time in seconds >= 0 expected after @");
    f.from_s = *t;
  }
  return true;
}

}  // namespace

std::optional<Fault> parseFault(const std::string& spec, std::string* error) {
  const size_t at = spec.find('@');
  if (at != std::string::npos && spec.find('@', at + 1) != std::string::npos) {
    fail(error, spec, "more than one @");
    return std::nullopt;
  }
  const std::string body = spec.substr(0, at);
  const std::string when = at == std::string::npos ? "" : spec.substr(at + 1);
  if (at != std::string::npos && when.empty()) {
    fail(error, spec, "a time expected after @");
    return std::nullopt;
  }
  Fault f;
  if (!parseBody(spec, body, when, f, error)) return std::nullopt;
  return f;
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
  return 0;
}

}  // namespace sim
