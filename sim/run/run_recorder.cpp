/*
 * Turns hardware notices and periodic looks at the program into trace rows and run phases. The
 * notices and samples first compare the program's place with the one last seen, which may close a
 * move or start the route, and then handle their own event. Recorded walls are compared less
 * often: when a move opens, when the phase changes and at the last look. Places from the program's
 * map are converted to true cells and sides before they are compared or written. Without a trace,
 * places, motions and phases are still followed, but no rows go out.
 */
#include "sim/run/run_recorder.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>

#include "sim/run/sim_config.h"

namespace sim {

namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

// Adding 0.0 turns a negative zero into a plain one: -0.04 rounds to -0.0 and would otherwise
// print as "-0.0".
std::string tenths(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", std::round(v * 10.0) / 10.0 + 0.0);
  return buf;
}

// The turn between two headings of the program, as it turns: a quarter either way, or a
// half turn clockwise.
int turnCode(int from, int to) {
  // Headings run from 0 to 3, so a difference of 3 is really one step across the wrap: from 3 to 0
  // gives -3, which becomes 1, a quarter turn counter-clockwise.
  int turn = to - from;
  if (turn == 3) turn = -1;
  if (turn == -3) turn = 1;
  if (turn == -2) turn = 2;
  return turn;
}

// Wrapped to within half a turn either way: from 350 to 10 degrees gives 20, not -340. A turn of
// 270 degrees therefore reads as -90.
double headingChangeDeg(const Pose& from, const Pose& to) {
  return std::remainder(to.heading_rad - from.heading_rad, 2.0 * std::numbers::pi) *
         kDegreesPerRadian;
}

}  // namespace

RunRecorder::RunRecorder(const RobotWorld& world, const ProgramProbe& program, Readings readings,
                         std::unique_ptr<TraceWriter> trace, Setup setup)
    : world_(world),
      program_(program),
      readings_(std::move(readings)),
      trace_(std::move(trace)),
      setup_(std::move(setup)),
      place_(program_.place()),
      program_cell_(trueCell(place_.x, place_.y, place_)),
      program_heading_(trueSide(place_.heading)) {}

// Only the offset from the map's start cell counts, so a map that grows by shifting both cells
// gives the same answer. If forward is (1, 0) and right is (0, -1), a start at (2, 3) with an
// offset of 1 right and 2 forward gives (4, 2).
Cell RunRecorder::trueCell(int map_x, int map_y, const ProgramPlace& place) const {
  // The program's map: x to the right of the start heading, y along it.
  const Cell forward = neighbour({0, 0}, setup_.heading);
  const Cell right = neighbour({0, 0}, turnedClockwise(setup_.heading, 1));
  const int dx = map_x - place.start_x;
  const int dy = map_y - place.start_y;
  return {setup_.start.x + dx * right.x + dy * forward.x,
          setup_.start.y + dx * right.y + dy * forward.y};
}

Side RunRecorder::trueSide(int map_heading) const {
  // The program counts its headings counter-clockwise.
  return turnedClockwise(setup_.heading, -map_heading);
}

// The program's cell and heading come from the last look, not from the probe, so callers that need
// them current must look first. The odometry is read afresh and stays unset until the drive
// controller has started.
TraceRow RunRecorder::row(int64_t t_ns, TraceEvent event) const {
  TraceRow r;
  r.time_ns = t_ns;
  r.event = event;
  r.phase = phase_;
  const Pose pose = world_.pose();
  r.true_x_mm = pose.x_mm;
  r.true_y_mm = pose.y_mm;
  r.true_heading_deg = pose.heading_rad * kDegreesPerRadian;
  if (const std::optional<ProgramPose> odo = program_.pose()) {
    r.odo_x_mm = odo->x_mm;
    r.odo_y_mm = odo->y_mm;
    r.odo_heading_deg = odo->heading_deg;
  }
  r.motor_left = world_.netDuty(Wheel::Left);
  r.motor_right = world_.netDuty(Wheel::Right);
  r.front_mm = static_cast<int>(std::lround(world_.rangeMm(RangeSensor::Front)));
  r.left_mm = static_cast<int>(std::lround(world_.rangeMm(RangeSensor::Left)));
  r.right_mm = static_cast<int>(std::lround(world_.rangeMm(RangeSensor::Right)));
  // What the sensors last reported, which may be older than the true distances above or missing
  // altogether.
  r.front_read_mm = readings_(RangeSensor::Front);
  r.left_read_mm = readings_(RangeSensor::Left);
  r.right_read_mm = readings_(RangeSensor::Right);
  r.encoder_left = world_.pulsePosition(Wheel::Left);
  r.encoder_right = world_.pulsePosition(Wheel::Right);
  r.cell = world_.cell();
  r.program_cell = program_cell_;
  r.program_heading = program_heading_;
  return r;
}

void RunRecorder::write(const TraceRow& r) {
  if (trace_) trace_->write(r);
}

void RunRecorder::start(int64_t t_ns) {
  if (!trace_) return;
  TraceRow r = row(t_ns, TraceEvent::Start);
  const ProgramThresholds limits = program_.thresholds();
  r.detail = setup_.start_detail;
  if (!r.detail.empty()) r.detail += ' ';
  r.detail += "DIST_cell=" + std::to_string(limits.side_open_mm) +
              " DIST_wall_F=" + std::to_string(limits.front_stop_mm) +
              " DIST_wall_RL=" + std::to_string(limits.side_wall_mm) +
              " DIST_move=" + std::to_string(limits.move_mm);
  write(r);
}

// The program is looked at on every call, even when no row is due: with rows every 30 ms, the
// calls at 10 and 20 ms can still notice the end of a move.
void RunRecorder::sample(int64_t t_ns) {
  if (finished_) return;
  lookAtProgram(t_ns);
  if (trace_ && t_ns % setup_.sample_every_ns == 0) write(row(t_ns, TraceEvent::Sample));
}

void RunRecorder::setPhase(int64_t t_ns, RunPhase phase) {
  if (phase == phase_) return;
  // Done while the old phase still stands, so walls found before the change are filed under the
  // phase that found them.
  lookAtWalls(t_ns);
  phase_ = phase;
  if (on_phase_) on_phase_(phase, t_ns);
  if (!trace_) return;
  TraceRow r = row(t_ns, TraceEvent::Phase);
  r.detail = std::string(phaseName(phase));
  write(r);
}

void RunRecorder::lookAtProgram(int64_t t_ns) {
  const ProgramPlace now = program_.place();
  if (now == place_) return;
  const ProgramPlace was = place_;
  // Stored before anything else, because the wall comparison that setPhase starts converts the map
  // with this place.
  place_ = now;
  const Cell cell = trueCell(now.x, now.y, now);
  const Side heading = trueSide(now.heading);
  // A growing map changes the place without moving the robot: cell and start cell both going from
  // (0, 0) to (1, 0) leave the true cell as it was, so no move ends.
  if (cell != program_cell_ || heading != program_heading_) {
    program_cell_ = cell;
    program_heading_ = heading;
    move_open_ = false;
    if (trace_) {
      TraceRow r = row(t_ns, TraceEvent::MoveEnd);
      r.code = now.heading;
      r.side = heading;
      r.detail = "turn=" + std::to_string(turnCode(was.heading, now.heading));
      write(r);
    }
  }
  if (now.has_target) setPhase(t_ns, RunPhase::Route);
}

// The walls are converted with the stored place, so callers look at the program first; a stale
// start cell would shift the whole map and report false changes.
void RunRecorder::lookAtWalls(int64_t t_ns) {
  if (!trace_ || walls_final_) return;
  std::set<EdgeKey> now;
  for (const MapEdge& e : program_.walls()) {
    const Cell cell = trueCell(e.x, e.y, place_);
    // The map's south is its start heading's back, its west the start heading's left.
    Side side = trueSide(e.west ? 1 : 2);
    // Two cells share an edge, so a north or east side is renamed as the south or west side of the
    // cell beyond. An edge the program lists from both sides then counts once.
    Cell at = cell;
    if (side == Side::North || side == Side::East) {
      at = neighbour(cell, side);
      side = opposite(side);
    }
    now.insert({at.x, at.y, side == Side::West});
  }
  auto say = [&](const EdgeKey& key, bool present) {
    const auto [x, y, west] = key;
    Cell cell{x, y};
    Side side = west ? Side::West : Side::South;
    // Said from the program's cell where the edge is one of its sides.
    if (neighbour(cell, side) == program_cell_) {
      // For example, the west side of (2, 3) is told as the east side of (1, 3) when the program
      // is in (1, 3).
      cell = program_cell_;
      side = opposite(side);
    }
    TraceRow r = row(t_ns, TraceEvent::Wall);
    r.at = cell;
    r.side = side;
    r.value = present ? 1.0 : 0.0;
    write(r);
  };
  for (const EdgeKey& key : now) {
    if (!walls_.contains(key)) say(key, true);
  }
  for (const EdgeKey& key : walls_) {
    if (!now.contains(key)) say(key, false);
  }
  // Replaced last, since both loops compare against the old set.
  walls_ = std::move(now);
}

void RunRecorder::beginMotion(int64_t t_ns, Motion m) {
  // Kept even without a trace, because the start of the second exploration depends on the robot
  // being at rest.
  motion_ = m;
  if (!trace_ || (m != Motion::Turning && m != Motion::Driving)) return;
  motion_encoders_[0] = world_.pulsePosition(Wheel::Left);
  motion_encoders_[1] = world_.pulsePosition(Wheel::Right);
  motion_pose_ = world_.pose();
  motion_odometry_ = program_.pose();
  write(row(t_ns, m == Motion::Turning ? TraceEvent::TurnStart : TraceEvent::DriveStart));
}

void RunRecorder::endMotion(int64_t t_ns) {
  const Motion m = motion_;
  motion_ = Motion::Rest;
  if (!trace_ || (m != Motion::Turning && m != Motion::Driving)) return;
  const Pose pose = world_.pose();
  if (m == Motion::Turning) {
    TraceRow r = row(t_ns, TraceEvent::TurnEnd);
    // Absolute counts, since the wheels turn opposite ways; the right wheel is the row's value and
    // the left goes into the detail.
    r.value =
        static_cast<double>(std::llabs(world_.pulsePosition(Wheel::Right) - motion_encoders_[1]));
    r.detail = "left=" +
               std::to_string(std::llabs(world_.pulsePosition(Wheel::Left) - motion_encoders_[0])) +
               " turned_deg=" + tenths(headingChangeDeg(motion_pose_, pose));
    write(r);
    return;
  }
  TraceRow r = row(t_ns, TraceEvent::DriveEnd);
  // The straight line between the ends of the drive, not the length of the path.
  r.value = std::hypot(pose.x_mm - motion_pose_.x_mm, pose.y_mm - motion_pose_.y_mm);
  const std::optional<ProgramPose> odo = program_.pose();
  if (odo && motion_odometry_) {
    r.detail = "odometry_mm=" + tenths(std::hypot(odo->x_mm - motion_odometry_->x_mm,
                                                  odo->y_mm - motion_odometry_->y_mm));
  }
  write(r);
}

void RunRecorder::heard() {
  if (!on_heard_) return;
  // Taken out and cleared before the call, so an observer that reaches the hardware itself cannot
  // be told twice.
  const std::function<void()> observer = std::move(on_heard_);
  on_heard_ = nullptr;
  observer();
}

void RunRecorder::motorsCommanded(int64_t t_ns, int left, int right) {
  if (finished_) return;
  heard();
  lookAtProgram(t_ns);
  Motion m = Motion::Rest;
  if (left != 0 && right != 0) {
    // Duties of 40 and 35 are a drive, -30 and 30 a turn. Wheels change one at a time, so setting
    // off passes through OneWheel, which opens the move but writes no motion row.
    m = (left > 0) == (right > 0) ? Motion::Driving : Motion::Turning;
  } else if (left != 0 || right != 0) {
    m = Motion::OneWheel;
  }
  if (m != Motion::Rest && !move_open_) {
    // The walls of the cell just sensed are recorded before the program sets off.
    lookAtWalls(t_ns);
    move_open_ = true;
    moved_ = true;
    if (trace_) write(row(t_ns, TraceEvent::MoveStart));
  }
  // A new duty within the same kind of motion leaves the turn or drive open.
  if (m == motion_) return;
  endMotion(t_ns);
  beginMotion(t_ns, m);
}

void RunRecorder::rangeSampled(int64_t t_ns, RangeSensor sensor) {
  if (finished_) return;
  heard();
  lookAtProgram(t_ns);
  // The first exploration never senses again in the start cell: only the second does.
  const bool in_start_cell = setup_.program_seen
                                 ? place_.x == place_.start_x && place_.y == place_.start_y
                                 : world_.cell() == setup_.start;
  // The first readings, taken before the robot has ever moved, must not count as a return to the
  // start cell.
  if (phase_ == RunPhase::Explore1 && moved_ && motion_ == Motion::Rest &&
      sensor != RangeSensor::Back && in_start_cell) {
    setPhase(t_ns, RunPhase::Explore2);
  }
}

void RunRecorder::stepped(int64_t t_ns, const Pose& before) {
  if (finished_) return;
  const auto& collisions = world_.collisions();
  if (collisions.size() > collisions_seen_) {
    lookAtProgram(t_ns);
    // A blocked step does not move the body: the speeds are the step before's.
    // `before` is where the step before this one ended.
    const double per_second =
        last_step_length_ns_ > 0 ? 1e9 / static_cast<double>(last_step_length_ns_) : 0.0;
    // A previous step of 1 ms that covered 0.3 mm gives 300 mm/s. On the first step there is no
    // earlier length, and the speed is 0.
    const double speed =
        std::hypot(before.x_mm - last_step_from_.x_mm, before.y_mm - last_step_from_.y_mm) *
        per_second;
    const double turning = headingChangeDeg(last_step_from_, before) * per_second;
    for (; collisions_seen_ < collisions.size(); ++collisions_seen_) {
      const Collision& c = collisions[collisions_seen_];
      TraceRow r = row(t_ns, TraceEvent::Collision);
      r.at = c.cell;
      const Vec2 centre = world_.geometry().cellCentre(c.cell);
      const double dx = c.pose.x_mm - centre.x, dy = c.pose.y_mm - centre.y;
      // The side towards which the body is further off the cell's centre: offsets of -60 and 20 mm
      // give west. A tie goes to north or south.
      r.side = std::abs(dx) > std::abs(dy) ? (dx > 0 ? Side::East : Side::West)
                                           : (dy > 0 ? Side::North : Side::South);
      r.value = speed;
      r.detail = "turning_deg_s=" + tenths(turning);
      write(r);
    }
  }
  if (world_.settles() > settles_seen_) {
    // Takes over the count rather than adding one, so several settles within a step share one row.
    settles_seen_ = world_.settles();
    const Pose now = world_.pose();
    TraceRow r = row(t_ns, TraceEvent::Settle);
    r.value = std::hypot(now.x_mm - before.x_mm, now.y_mm - before.y_mm);
    r.detail = "turned_deg=" + tenths(headingChangeDeg(before, now));
    write(r);
  }
  // Updated only after the collision check, which still needs the previous step's values.
  last_step_from_ = before;
  last_step_length_ns_ = t_ns - last_step_ns_;
  last_step_ns_ = t_ns;
}

void RunRecorder::faultChanged(const Fault& fault, bool ended, int64_t t_ns) {
  if (finished_ || !trace_) return;
  TraceRow r = row(t_ns, ended ? TraceEvent::FaultEnd : TraceEvent::Fault);
  r.detail = formatFault(fault);
  write(r);
}

void RunRecorder::signalRaised(int signal_number, int64_t t_ns) {
  if (finished_ || !trace_) return;
  TraceRow r = row(t_ns, TraceEvent::Signal);
  r.detail = stopSignalName(signal_number);
  write(r);
}

void RunRecorder::lastLookAtProgram(int64_t t_ns) {
  if (finished_ || walls_final_) return;
  lookAtProgram(t_ns);
  lookAtWalls(t_ns);
  // Set last, because lookAtWalls returns at once when it is set.
  walls_final_ = true;
}

void RunRecorder::finish(int64_t t_ns, const std::string& why) {
  if (finished_) return;
  // Stops later notices, but row and write do not check it, so the end row still goes out.
  finished_ = true;
  if (!trace_) return;
  TraceRow r = row(t_ns, TraceEvent::End);
  r.detail = why;
  write(r);
  trace_->flush();
}

}  // namespace sim
