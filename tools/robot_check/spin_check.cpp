// Each motor briefly forwards, then backwards, alone. Its own encoder must count and the
// other stay still; and since one wheel alone swings the robot about the other, the front
// sensor comes nearer a wall ahead when the wheel runs forwards and goes further when it
// runs backwards (by about half the wheel's travel, as long as the swing stays small: turned
// further, the beam's slant undoes it). So a motor or encoder on the other side's wires, a
// motor's leads the wrong way round, and (where the IO board counts signed) an encoder
// counting backwards all show.
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "tools/robot_check/checks.h"

namespace robot_check {

namespace {

// Short pushes, longer until the wheel has turned: enough for the counts, little enough
// that the robot swings by some ten degrees.
constexpr int kSpinDuty = 25;
constexpr int64_t kPushesUs[] = {100'000, 200'000, 400'000};
// Counts that show a wheel turned, well above a jolt.
constexpr int kMovedCounts = 20;
// A wall near enough ahead for the front sensor to see the swing, and a swing that is not
// noise.
constexpr double kWallAheadMm = 600.0;
constexpr double kSwingMm = 3.0;
// Medians of this many readings keep the sensor's noise well below the swing.
constexpr int kFrontSamples = 5;

struct Leg {
  int motor;      // 1 left, 2 right
  int direction;  // +1 forwards, -1 backwards
};

struct LegResult {
  Counts counts;
  bool settled = false;
  std::optional<double> front_before;
  std::optional<double> front_after;
};

LegResult push(Motion& motion, int left, int right, int64_t us) {
  motion.presetDirections(left, right);
  motion.resetCounts();
  LegResult r;
  r.front_before = motion.reading(kFront, kFrontSamples);
  motion.drive(left * kSpinDuty, right * kSpinDuty);
  motion.pause(us);
  r.settled = motion.settle(r.counts);
  r.front_after = motion.reading(kFront, kFrontSamples);
  return r;
}

LegResult runLeg(Motion& motion, const Leg& leg) {
  const int left = leg.motor == 1 ? leg.direction : 0;
  const int right = leg.motor == 2 ? leg.direction : 0;
  LegResult r;
  for (int64_t us : kPushesUs) {
    r = push(motion, left, right, us);
    const bool moved =
        std::abs(r.counts.left) >= kMovedCounts || std::abs(r.counts.right) >= kMovedCounts;
    if (!r.settled || moved) break;
  }
  return r;
}

std::string legName(const Leg& leg) {
  return "motor " + std::to_string(leg.motor) + (leg.direction > 0 ? " forwards" : " backwards");
}

std::string countsText(const Counts& c) {
  return "encoder 1 " + std::to_string(c.left) + ", encoder 2 " + std::to_string(c.right);
}

void judge(CheckTable& table, const Leg& leg, const LegResult& r, int io_version) {
  const std::string part = legName(leg);
  std::string found = countsText(r.counts);
  if (!r.settled) {
    table.fail(part, found + "; the wheel did not come to rest",
               "the counts keep changing with the motors off: an encoder that counts noise");
    return;
  }
  if (io_version == 8 && (isSilentCounter(r.counts.left) || isSilentCounter(r.counts.right))) {
    table.fail(part, found + ": the counter board does not answer",
               "mend the counter board first (see the encoders' rows)");
    return;
  }
  const int own = leg.motor == 1 ? r.counts.left : r.counts.right;
  const int other = leg.motor == 1 ? r.counts.right : r.counts.left;
  const std::string motor = std::to_string(leg.motor);
  if (std::abs(own) < kMovedCounts && std::abs(other) >= kMovedCounts) {
    table.fail(part, found + ": the other wheel's encoder counts",
               "motor " + motor +
                   " turns the other wheel, or the encoders are crossed: "
                   "swap the two motors' leads between the bridges (wiringPi 1/2 with 4/3) or "
                   "the counter inputs A and B");
    return;
  }
  if (std::abs(own) < kMovedCounts) {
    table.fail(part, found + ": no count",
               "motor " + motor +
                   " does not turn or its encoder does not count: check the "
                   "motor's leads and the H-bridge's power, then the encoder's supply and signal");
    return;
  }
  // Forwards means the front sensor comes nearer a wall ahead.
  std::optional<bool> rolled_forwards;
  if (r.front_before && r.front_after && *r.front_before < kWallAheadMm) {
    const double swing = *r.front_before - *r.front_after;
    if (std::abs(swing) >= kSwingMm) rolled_forwards = swing > 0.0;
    found += "; front " + std::to_string(std::lround(*r.front_before)) + " to " +
             std::to_string(std::lround(*r.front_after)) + " mm";
  }
  const bool asked_forwards = leg.direction > 0;
  if (rolled_forwards && *rolled_forwards != asked_forwards) {
    table.fail(part, found + ": the wheel ran the other way",
               "motor " + motor + "'s two leads are the wrong way round: swap them");
    return;
  }
  // The IO board counts signed; the counter board counts up either way.
  if (io_version == 7 && (own > 0) != asked_forwards) {
    table.fail(part, found + ": the encoder counts the other way",
               rolled_forwards.has_value()
                   ? "encoder " + motor + "'s two channels are crossed: swap them"
                   : "the wheel or its encoder runs backwards: watch the wheel "
                     "and swap the motor's leads or the encoder's channels");
    return;
  }
  if (!rolled_forwards) {
    table.note(part, found + ": direction not seen",
               "place the robot facing a wall 10 to 40 cm away, so the front sensor sees which "
               "way the wheel rolls");
    return;
  }
  table.ok(part, found);
}

}  // namespace

void checkSpin(CheckTable& table, const BackEnd& back_end, Motion& motion) {
  table.section("motors (--spin)");
  for (const Leg leg : {Leg{1, 1}, Leg{1, -1}, Leg{2, 1}, Leg{2, -1}}) {
    judge(table, leg, runLeg(motion, leg), back_end.io_version);
  }
  motion.stop();
}

}  // namespace robot_check
