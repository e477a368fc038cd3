/*
 * Turns a list of faults into events on the virtual clock. create() refuses the whole list at the
 * first fault whose part is missing or whose times are out of range, and start() relies on that by
 * using the back doors without null checks. arm() starts what is already due and then registers
 * the injector; from there nextEventNs() names the next pending time and runEvents() acts on it.
 * The started and ended flags in each schedule entry link the two and make each change happen
 * once.
 */
#include "sim/run/fault_injector.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "sim/core/random_stream.h"

namespace sim {

namespace {

// Far beyond any run, and well inside what simulated nanoseconds can count.
constexpr double kLongestRunS = 1e9;

// Rounds to the nearest nanosecond, since a product that lands just under a whole number would
// lose one by truncation. create() bounds the times first: 1e9 s is 1e18 ns, within the roughly
// 9.2e18 an int64_t holds.
int64_t nanoseconds(double seconds) {
  return static_cast<int64_t>(std::llround(seconds * 1e9));
}

const char* kindName(FaultKind kind) {
  switch (kind) {
    case FaultKind::TofFail:
      return "tof-fail";
    case FaultKind::TofTimeout:
      return "tof-timeout";
    case FaultKind::Noise:
      return "noise";
    case FaultKind::I2cDead:
      return "i2c-dead";
    case FaultKind::WheelStall:
      return "wheel-stall";
    case FaultKind::WheelSlip:
      return "wheel-slip";
    case FaultKind::BoardRefuse:
      return "board:refuse";
    case FaultKind::BoardSilent:
      return "board:silent";
    case FaultKind::BoardGarbage:
      return "board:garbage";
    case FaultKind::BoardGone:
      return "board:gone";
  }
  return "fault";
}

// Why `f` cannot act on `t`, or nothing when it can.
std::string unusable(const Fault& f, const FaultTargets& t) {
  switch (f.kind) {
    case FaultKind::TofFail:
      // The range test must come before the index. Casting the size to int keeps the comparison
      // signed.
      if (f.sensor < 0 || f.sensor >= static_cast<int>(t.rangers.size()) || !t.rangers[f.sensor])
        return "no sensor " + std::to_string(f.sensor);
      return {};
    case FaultKind::TofTimeout:
    case FaultKind::Noise:
      // One null entry refuses the fault, because start() goes through the whole array without
      // checking.
      for (RangerBackDoor* r : t.rangers) {
        if (!r) return "a sensor is missing";
      }
      return {};
    case FaultKind::I2cDead: {
      const auto it = t.expanders.find(f.address);
      // An address mapped to null counts as absent, so at() in start() finds a usable pointer.
      if (it != t.expanders.end() && it->second) return {};
      char address[16];
      std::snprintf(address, sizeof address, "0x%02x", static_cast<unsigned>(f.address));
      return std::string("no expander at ") + address;
    }
    case FaultKind::WheelStall:
    case FaultKind::WheelSlip:
      // start() takes any wheel other than 0 as the right one, so a value such as 2 has to be
      // stopped here.
      if (f.wheel != 0 && f.wheel != 1) return "no wheel " + std::to_string(f.wheel);
      if (!t.wheels) return "no wheels";
      return {};
    case FaultKind::BoardRefuse:
    case FaultKind::BoardSilent:
    case FaultKind::BoardGarbage:
      if (!t.board) return "this robot has no IO board";
      return {};
    case FaultKind::BoardGone:
      if (!t.board || !t.line) return "this robot has no IO board";
      // Written as a negation so that NaN is refused along with equal or reversed times.
      if (!(f.until_s > f.from_s)) return "the board must come back after it goes";
      return {};
  }
  return "unknown fault";
}

}  // namespace

Expected<std::unique_ptr<FaultInjector>> FaultInjector::create(std::vector<Fault> faults,
                                                               uint64_t run_seed,
                                                               FaultTargets targets) {
  std::vector<Scheduled> scheduled;
  for (size_t i = 0; i < faults.size(); ++i) {
    const Fault& f = faults[i];
    if (const std::string why = unusable(f, targets); !why.empty())
      return Error{std::string("fault ") + kindName(f.kind) + ": " + why};
    // The negated tests also refuse NaN, which must not reach the conversion to nanoseconds. A
    // start of 0 is allowed, one of exactly 1e9 s is not.
    if (!(f.from_s >= 0.0 && f.from_s < kLongestRunS) ||
        (f.kind == FaultKind::BoardGone && !(f.until_s < kLongestRunS)))
      return Error{std::string("fault ") + kindName(f.kind) + ": its times must lie in 0 to " +
                   std::to_string(static_cast<int>(kLongestRunS)) + " s"};
    // The index becomes the fault's place, so two identical faults still draw from separate random
    // streams.
    scheduled.push_back({f, i, nanoseconds(f.from_s),
                         f.kind == FaultKind::BoardGone ? nanoseconds(f.until_s) : -1});
  }
  // The constructor is private, which rules out make_unique.
  return std::unique_ptr<FaultInjector>(
      new FaultInjector(std::move(scheduled), run_seed, std::move(targets)));
}

// Any observer must be set before this call, or it misses the faults that start right here.
void FaultInjector::arm(VirtualClock& clock) {
  runEvents(clock.now());
  clock.addEvents(*this, EventOrder::Faults);
}

// The earliest start or end still to come, or -1 when none is left. A board gone from 2 s to 5 s
// gives 2e9, then 5e9 once started, then -1.
int64_t FaultInjector::nextEventNs() const {
  int64_t next = -1;
  for (const Scheduled& s : faults_) {
    const int64_t due = !s.started ? s.start_ns : (!s.ended && s.end_ns >= 0 ? s.end_ns : -1);
    if (due >= 0 && (next < 0 || due < next)) next = due;
  }
  return next;
}

// Faults due together start in list order, so with board:refuse and board:silent at the same time
// the later one sets the probe answer last. Comparing with >= lets a late call catch up on times
// already passed.
void FaultInjector::runEvents(int64_t t_ns) {
  for (Scheduled& s : faults_) {
    if (!s.started && t_ns >= s.start_ns) {
      s.started = true;
      start(s);
      if (observer_) observer_(s.fault, false, t_ns);
    }
    // Not an else branch: one call can pass both the start and the end. Only BoardGone has an end
    // time, and it was accepted only with a line present.
    if (s.started && !s.ended && s.end_ns >= 0 && t_ns >= s.end_ns) {
      s.ended = true;
      targets_.line->setPresent(targets_.board_path, true);
      if (observer_) observer_(s.fault, true, t_ns);
    }
  }
}

void FaultInjector::start(const Scheduled& s) {
  const Fault& f = s.fault;
  const Wheel wheel = f.wheel == 0 ? Wheel::Left : Wheel::Right;
  switch (f.kind) {
    case FaultKind::TofFail:
      targets_.rangers[f.sensor]->setAnswering(false);
      break;
    case FaultKind::TofTimeout:
      for (size_t i = 0; i < targets_.rangers.size(); ++i) {
        // Gives each pairing of fault and sensor its own stream number: with four rangers, place 1
        // and sensor 2 give 1 * 4 + 2 = 6.
        targets_.rangers[i]->setTimeoutRate(f.amount,
                                            RandomStream(run_seed_, Stream::FaultTofTimeout,
                                                         s.place * targets_.rangers.size() + i));
      }
      break;
    case FaultKind::Noise:
      for (RangerBackDoor* r : targets_.rangers) r->setNoiseSd(f.amount);
      // Unlike the rangers, these are optional: unusable() does not ask for them.
      if (targets_.board_sensors)
        targets_.board_sensors->addReadingNoise(
            f.amount, RandomStream(run_seed_, Stream::FaultReadingNoise, s.place));
      break;
    case FaultKind::I2cDead:
      targets_.expanders.at(f.address)->setAnswering(false);
      break;
    case FaultKind::WheelStall:
      targets_.wheels->setWheelStalled(wheel, true);
      break;
    case FaultKind::WheelSlip:
      // The fault holds the share of travel lost, the back door takes the share kept: a slip of
      // 0.2 passes 0.8.
      targets_.wheels->setWheelGround(wheel, 1.0 - f.amount);
      break;
    case FaultKind::BoardRefuse:
      targets_.board->setProbeAnswer(ProbeAnswer::Refuse);
      break;
    case FaultKind::BoardSilent:
      targets_.board->setProbeAnswer(ProbeAnswer::Silent);
      break;
    case FaultKind::BoardGarbage:
      targets_.board->setGarbageRate(f.amount,
                                     RandomStream(run_seed_, Stream::FaultBoardGarbage, s.place));
      break;
    case FaultKind::BoardGone:
      targets_.line->setPresent(targets_.board_path, false);
      break;
  }
}

}  // namespace sim
