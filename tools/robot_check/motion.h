// The robot's motors, encoders and distance sensors as the check moves and reads them, all
// through the robot layer the control program uses. Every motion ends with both motors
// stopped, and the object stops them again when it goes.
#pragma once

#include <cstdint>
#include <optional>

namespace robot_check {

struct Counts {
  int left = 0;
  int right = 0;
  bool operator==(const Counts&) const = default;
};

// Sensor numbers as the program uses them.
enum Sensor { kFront = 1, kLeft = 2, kRight = 3, kBack = 4 };

class Motion {
 public:
  // Starts the drive controller (its control period keeps the counts and the pose) and
  // quiets its debug lines, which would bury the table.
  Motion();
  ~Motion();
  Motion(const Motion&) = delete;
  Motion& operator=(const Motion&) = delete;

  // Left and right motor in percent, negative backwards.
  void drive(int left, int right);
  void stop();
  void pause(int64_t us);

  // Both wheels' counts; a failed read gives -1, as ENCODERRead does.
  Counts counts();
  void resetCounts();
  // The odometry position, millimetres.
  void position(int& x, int& y);

  // On the direct-wired robot a change of a wheel's commanded direction clears both
  // counters at the next control period, dropping the pulses before it. This commands the
  // coming directions (signs) with a duty far below any motor's dead band and waits for that
  // clear, so it cannot fall inside a measurement. Harmless on the IO board.
  void presetDirections(int left_sign, int right_sign);

  // Stops both motors and waits until neither count changes across two control periods.
  // False when the robot has not come to rest within `limit_us`.
  bool settle(Counts& at_rest, int64_t limit_us = 4'000'000);

  // The median of `samples` readings of `sensor`, counting only readings a wall can give
  // (not -1, and below the chip's out-of-range value); nothing when none is.
  std::optional<double> reading(int sensor, int samples = 5);

  int64_t controlPeriodUs() const { return period_us_; }

  // Waits until the drive controller's period is at `fraction` (0 to 1) of its way from one
  // run to the next: on the direct-wired robot a turn lands some degrees either way by where
  // the period falls, so a fair average of turns starts them at phases spread over it.
  void waitForPhase(double fraction);

 private:
  int64_t period_us_;
};

// A raw reading that stands for a distance, not a failure or "nothing in range".
bool isDistance(int raw);

// A count of the direct-wired robot's counter board that it cannot have counted: both bytes
// 0xFF, what the expanders give when the board or they do not answer.
bool isSilentCounter(int count);

}  // namespace robot_check
