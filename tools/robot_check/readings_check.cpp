// Each distance sensor's reading and each encoder's count with the robot at rest, read as
// the program reads them.
#include <cstdlib>
#include <string>

#include "robot/robot.h"
#include "tools/robot_check/checks.h"

namespace robot_check {

namespace {

constexpr const char* kSensorNames[] = {"front", "left", "right", "back"};
// Counts a wheel at rest may still show: the last pulse of a coast, a jolt.
constexpr int kRestCounts = 5;

// `sensor` counts from 1, hence the - 1 into kSensorNames. A reading of -1 is tested first because
// isDistance() refuses it too, and a failed sensor would then end up as a mere note. After that
// 8189 is ok and 8190 is nothing within range.
void checkSensor(CheckTable& table, int sensor, int io_version) {
  const std::string part = std::string(kSensorNames[sensor - 1]) + " reading";
  const int raw = PSDGetRaw(sensor);
  const std::string unit = io_version == 8 ? " mm" : "";
  if (raw == -1) {
    table.fail(part, "no reading (-1)",
               io_version == 8 ? "see the sensor's row above; a sensor that answers but never "
                                 "finishes a measurement is faulty"
                               : "check the sensor's cable on the IO board");
  } else if (!isDistance(raw)) {
    table.note(part, std::to_string(raw) + unit + ": nothing within range",
               "hold something 10 to 30 cm in front of it and run the check again");
  } else {
    table.ok(part, std::to_string(raw) + unit);
  }
}

// The order of the tests matters: a silent counter board's 65535 would otherwise pass for a wheel
// that moved, and -1 for a wheel at rest, being within kRestCounts. On the IO board 65535 is taken
// as a count and gets the note. Otherwise 5 is still ok and 6 is a note.
void checkEncoder(CheckTable& table, int encoder, int count, int io_version) {
  const std::string part =
      std::string("encoder ") + std::to_string(encoder) + (encoder == 1 ? " (left)" : " (right)");
  if (io_version == 8 && isSilentCounter(count)) {
    table.fail(part, "reads 65535: the counter board does not answer",
               "check the expanders 0x21 and 0x27 above and the counter board's power");
  } else if (count == -1) {
    table.fail(part, "no count: the IO board did not reply to the encoder command",
               "check the cable; run the check again");
  } else if (std::abs(count) > kRestCounts) {
    table.note(part, "counts " + std::to_string(count) + " with the robot standing still",
               "a wheel that moves while not driven, or an encoder that counts noise");
  } else {
    table.ok(part, "count " + std::to_string(count) + " at rest");
  }
}

}  // namespace

void checkReadings(CheckTable& table, const BackEnd& back_end, Motion& motion) {
  table.section("readings");
  for (int sensor = kFront; sensor <= kBack; ++sensor)
    checkSensor(table, sensor, back_end.io_version);
  // Clearing the counts and then waiting three control periods leaves out pulses from before this
  // stage. The wait needs the drive controller running, which Motion's constructor has seen to.
  motion.resetCounts();
  motion.pause(3 * motion.controlPeriodUs());
  const Counts counts = motion.counts();
  checkEncoder(table, 1, counts.left, back_end.io_version);
  checkEncoder(table, 2, counts.right, back_end.io_version);
}

}  // namespace robot_check
