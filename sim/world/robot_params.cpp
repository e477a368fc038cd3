#include "sim/world/robot_params.h"

#include <cstddef>

#include "sim/core/physics.h"

namespace sim {

namespace {

// Contest walls are 12 mm thick; the wheels sit 90 mm apart, the program's default
// wheel_dist, written on the DRIVE line too.
constexpr double kWallMm = 12.0;
constexpr double kWheelBaseMm = 90.0;

// Both motors: no drive at or below 5 % duty (the program never drives that low while
// moving), and a coasting wheel stops within about 0.2 s from the drive speeds.
constexpr double kDeadBandPct = 5.0;
constexpr double kCoastFrictionMmS2 = 100.0;
// The left motor is the weaker: duty 16 must match the right motor's 15, so its gain is
// (15 - 5) / (16 - 5) of the right one's (9 % weaker, within the 5-10 % of two motors of
// one model).
constexpr double kLeftGainShare = (15.0 - kDeadBandPct) / (16.0 - kDeadBandPct);

// The program's wall figures: DIST_wall_RL, the left sensor's offset, the front stop.
constexpr double kRightReadingMm = 87.0;
constexpr double kLeftOffsetMm = 16.0;
constexpr double kFrontStopMm = 97.0;

// Side sensors a little ahead of the axle, the body a rectangle that clears the walls by
// more than 40 mm when it spins in a cell's centre.
constexpr double kSideSensorForwardMm = 30.0;
constexpr Footprint kFootprint{100.0, 70.0, 84.0};
constexpr double kBackSensorBehindMm = 64.0;

struct Calibration {
  const char* name;
  const char* description_file;
  double right_gain_mm_s_per_pct;
  double lag_s;
  double pulses_per_mm;
  double cell_pitch_mm;
  double front_run_mm;  // travel from the front reading of 97 to rest
  int control_hz;
  int dr_limit;
  double coast_friction_mm_s2 = kCoastFrictionMmS2;
};

RobotParams build(const Calibration& c) {
  RobotParams p;
  p.name = c.name;
  p.description_file = c.description_file;
  p.cell_pitch_mm = c.cell_pitch_mm;
  p.wall_thickness_mm = kWallMm;
  p.wheel_base_mm = kWheelBaseMm;
  p.pulses_per_mm = c.pulses_per_mm;
  p.right_motor = {c.right_gain_mm_s_per_pct, kDeadBandPct, c.lag_s, c.coast_friction_mm_s2};
  p.left_motor = p.right_motor;
  p.left_motor.gain_mm_s_per_pct *= kLeftGainShare;
  p.footprint = kFootprint;

  // Centred in a cell, a wall face is half the free span away.
  const double face = (c.cell_pitch_mm - kWallMm) / 2.0;
  auto index = [](RangeSensor s) { return static_cast<std::size_t>(s); };
  p.sensors[index(RangeSensor::Front)] = {face - (kFrontStopMm - c.front_run_mm), 0.0, 0.0};
  p.sensors[index(RangeSensor::Left)] = {kSideSensorForwardMm,
                                         face - (kRightReadingMm + kLeftOffsetMm), 90.0};
  p.sensors[index(RangeSensor::Right)] = {kSideSensorForwardMm, -(face - kRightReadingMm), -90.0};
  p.sensors[index(RangeSensor::Back)] = {-kBackSensorBehindMm, 0.0, 180.0};

  p.ticks_per_metre = static_cast<int>(c.pulses_per_mm * 1000.0 + 0.5);
  p.wheel_dist_mm = static_cast<int>(kWheelBaseMm);
  p.control_hz = c.control_hz;
  p.dr_limit = c.dr_limit;
  return p;
}

// Fields: the description file, right motor gain (mm/s per duty %), lag (s), pulses per mm, cell
// pitch (mm), run after the front reading of 97 (mm), the description file's F_CONTROL and
// DR_LIMIT.
//
// Direct-wired at the program's default 10 Hz. Of the 80 unseen counts about 23 are the half
// period by which the loop stops late, 4 are cleared away at the direction change and the
// coast makes the rest. With the usual 0.1 s lag of a small robot that takes 9 mm/s per
// duty percent on the right motor (855 mm/s at full duty); the straight run is 90 mm/s.
// Measured: turns land within 1 degree on average, a single turn anywhere within 8 degrees
// by where the control period falls (the ideal robot settles that away). A 330 mm drive
// travels 345.8 mm on average (330 plus half a period, half a loop cycle of three 38 ms
// readings, and the 6.7 mm coast), so the pitch is 346. After the front reading of 97 the
// robot runs on 18 mm (two more readings and the coast).
constexpr Calibration kDirectWired10Hz{
    "direct-wired, 10 Hz", "direct-wired.txt", 9.0, 0.10, 4.78, 346.0, 18.0, 10, 20};

// Direct-wired with the control period raised to 200 Hz and DR_LIMIT 4, as an owner would
// set them: the counts the turn loop polls are at most 5 ms old and the straight drive reads
// a pose at most one period old. The loop sees nearly every count, so the coast alone must
// hide the 80, which a 0.25 s lag (a heavier robot) does at much the same speed; turns land
// within 1 degree each. The pose is integrated in double precision, so a 330 mm drive
// travels 346.9 mm on average (330, the rest of the loop's cycle of three readings and the
// coast) whatever the odometry heading: the pitch is 347. A control period's dozen
// transfers take 3-4 ms of each 5 ms on the bus; the readings still get their turn.
constexpr Calibration kDirectWiredFast{
    "direct-wired, 200 Hz", "direct-wired-200hz.txt", 9.2, 0.25, 4.89, 347.0, 25.0, 200, 4};

// The IO board answers every poll (3 ms a pass of the turn loop) with fresh counts, and a
// reading takes 2 ms: as on the fast direct-wired robot, the coast alone must hide the 80 counts
// (16.7 mm of the right rim). It must also end inside the OSWait(2000) of 320 ms after the turn, or
// the robot is still turning when the next drive starts and the ideal body never settles (a 0.25 s
// lag coasts 0.47 s). So a 0.1 s lag with firmer braking (300 mm/s2) from a faster spin: 230 mm/s
// on the right rim at duty 18 coasts 16.6 mm in 0.21 s; straight ahead the robot runs 177 mm/s and
// coasts 12 mm in 0.19 s. Odometry is read at the default 10 Hz; a 330 mm drive travels 351.2 mm on
// average. After the front reading of 97 the robot runs on about 7 mm; the dead end then stops it 5
// mm short of the centre on average.
constexpr Calibration kIoBoard{"IO board", "io-board.txt", 17.7, 0.10, 4.78, 351.0, 6.6, 10,
                               20,         300.0};

}  // namespace

RobotParams directWiredRobot(int control_hz) {
  return build(control_hz >= 50 ? kDirectWiredFast : kDirectWired10Hz);
}

RobotParams ioBoardRobot() {
  return build(kIoBoard);
}

NoiseParams realisticNoise() {
  NoiseParams n;
  n.motor_gain_sd = 0.02;
  n.dead_band_sd_pct = 0.5;
  n.lag_sd = 0.1;
  n.wheel_scale_sd = 0.003;
  n.slip_sd = 0.01;
  n.slip_correlation_s = 0.5;
  n.range_sd_mm = 3.0;
  return n;
}

}  // namespace sim
