// The test double's world and the robot-layer and clock functions that route to it.
#include "robot_double.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/clock.h"
#include "robot/robot.h"

namespace maze_double {

// Assigning a fresh World first drops the calls, events, scripts and clock of an earlier test; the
// maze, options and pose must be stored after it or they would be wiped too.
void World::reset(const Maze& maze, int x, int y, int heading, const Options& options) {
  *this = World();
  maze_ = maze;
  options_ = options;
  cell_x_ = x;
  cell_y_ = y;
  // The double modulo keeps the heading in 0..3 for negative input as well: -1 becomes 3 and 5
  // becomes 1.
  heading_ = ((heading % 4) + 4) % 4;
  visited_.assign(maze.width(), std::vector<bool>(maze.height(), false));
  if (maze.inside(x, y)) visited_[x][y] = true;
}

// The readings replace what is left of an earlier script. psd() uses them up one per call and goes
// back to the maze once they run out.
void World::script_sensor(int n, std::vector<int> readings) {
  if (n < 1 || n > 3) return;
  scripted_[n - 1].assign(readings.begin(), readings.end());
}

void World::script_poses(std::vector<std::array<int, 2>> poses) {
  scripted_poses_.assign(poses.begin(), poses.end());
}

// Each logged call also costs call_us of virtual time, so a program that polls the robot sees its
// timeouts pass.
void World::log(std::string call) {
  calls_.push_back(std::move(call));
  now_us_ += options_.call_us;
}

int World::psd(int n) {
  if (n < 1 || n > 3) return -1;
  auto& script = scripted_[n - 1];
  if (!script.empty()) {
    const int reading = script.front();
    script.pop_front();
    return reading;
  }
  static constexpr int side_of_sensor[3] = {0, 1, -1};  // front, left, right of the heading
  // The sum is not wrapped here: the right sensor at heading 0 asks for direction -1 and the left
  // one at heading 3 for direction 4.
  const bool walled = maze_.wall(cell_x_, cell_y_, heading_ + side_of_sensor[n - 1]);
  if (!walled) return options_.open_reading;
  return n == 1 ? options_.front_wall : n == 2 ? options_.left_wall : options_.right_wall;
}

int World::drive(int motor, int value) {
  if (motor == 1) {
    left_ = value;
  } else if (motor == 2) {
    right_ = value;
  } else {
    return 1;
  }
  motors_changed();
  return 0;
}

// Runs after each single motor command. Turns and moves are settled only once both wheels stand
// still, so the first of two stop commands changes nothing yet.
void World::motors_changed() {
  // in_spin_ latches the turn: further commands during it neither clear the counts nor change its
  // sense until both motors are at 0.
  if (spinning() && !in_spin_) {
    in_spin_ = true;
    spin_counts_ = 0;
    spin_quarters_ = 0;
    spin_sense_ = right_ > 0 ? 1 : -1;  // right wheel forward turns counter-clockwise
  }
  if (left_ != 0 || right_ != 0) return;

  if (in_spin_) {
    in_spin_ = false;
    if (options_.grid_spin) {
      // The turn is rounded to the nearest quarter: 260 counts make one, 120 make none. Without
      // grid_spin, encoder_read() has already turned the heading on the way.
      spin_quarters_ = static_cast<int>(std::lround(spin_counts_ / 250.0));
      heading_ = ((heading_ + spin_sense_ * spin_quarters_) % 4 + 4) % 4;
    }
    const char* code = spin_quarters_ == 0   ? "turn none"
                       : spin_quarters_ == 1 ? (spin_sense_ > 0 ? "turn 1" : "turn -1")
                       : spin_sense_ < 0     ? "turn 2"
                                             : "turn 2 counter-clockwise";
    events_.emplace_back(code);
  }
  if (travel_ > 0) {
    // Half a cell is enough to count as a move, and one stop moves the robot by one cell at most.
    // With cell_mm at 360, a travel of 180 moves it and 170 does not; the shorter travel is
    // dropped, not carried into the next drive.
    const bool whole_cell = travel_ * 2 >= options_.cell_mm;
    travel_ = 0;
    if (!whole_cell) return;
    if (maze_.wall(cell_x_, cell_y_, heading_)) {
      ++collisions_;
      events_.push_back("collision " + std::to_string(heading_));
      return;
    }
    step(cell_x_, cell_y_, heading_);
    visited_[cell_x_][cell_y_] = true;
    events_.push_back("move " + std::to_string(heading_));
  }
}

int World::encoder_reset(int n) {
  advance(options_.reset_us);
  if (n < 1 || n > 2) return 1;
  encoder_[n - 1] = 0;
  return 0;
}

// Reading is what moves the simulated robot: each call adds one step of turn or drive, so a loop
// that waits for a count gets there without real time passing.
int World::encoder_read(int n) {
  if (n < 1 || n > 2) return -1;
  if (options_.stall_turn) return options_.stalled_reading;
  if (in_spin_ && spinning()) {
    const int left_step =
        options_.left_turn_step != 0 ? options_.left_turn_step : options_.turn_step;
    encoder_[0] += left_ > 0 ? left_step : -left_step;
    encoder_[1] += right_ > 0 ? options_.turn_step : -options_.turn_step;
    spin_counts_ += options_.turn_step;
    // A quarter of the turn done at each count the program waits for.
    while (!options_.grid_spin && spin_quarters_ < 2 &&
           spin_counts_ >= (spin_quarters_ == 0 ? 250 : 580)) {
      ++spin_quarters_;
      heading_ = (heading_ + spin_sense_ + 4) % 4;
    }
  }
  // Only encoder 1 drives the robot on, so a program that reads both encoders in each round does
  // not travel twice as far.
  if (n == 1 && left_ > 0 && right_ > 0 && !options_.stall_drive) {
    const int counts = static_cast<int>(std::lround(options_.drive_step / kTickMm));
    encoder_[0] += counts;
    encoder_[1] += counts;
    travel_ += options_.drive_step;
  }
  return encoder_[n - 1];
}

// An alternative to encoder 1 for moving ahead: each call while both wheels run forward adds
// drive_step to the pose and to travel_. A scripted pose is handed out instead and adds no travel.
void World::pose(int& x, int& y, int& phi) {
  if (!scripted_poses_.empty()) {
    pose_x_ = scripted_poses_.front()[0];
    pose_y_ = scripted_poses_.front()[1];
    scripted_poses_.pop_front();
  } else if (left_ > 0 && right_ > 0 && !options_.stall_drive) {
    int dx = 0, dy = 0;
    step(dx, dy, heading_);
    pose_x_ += dx * options_.drive_step;
    pose_y_ += dy * options_.drive_step;
    travel_ += options_.drive_step;
  }
  x = pose_x_;
  y = pose_y_;
  phi = heading_ * 90;
}

namespace {

World* reported = nullptr;

void report() {
  if (reported == nullptr) return;
  const World& w = *reported;
  std::ostringstream events;
  for (const auto& e : w.events()) events << ' ' << '[' << e << ']';
  std::fprintf(stderr, "double: motors %d %d, cell %d %d, heading %d, collisions %d, events%s\n",
               w.left(), w.right(), w.cell_x(), w.cell_y(), w.heading(), w.collisions(),
               events.str().c_str());
}

// Without a maze file the world stays as constructed and the other variables are not looked at.
void load_from_environment(World& w) {
  const char* path = std::getenv("MAZE_DOUBLE_MAZE");
  if (path == nullptr) return;
  auto maze = Maze::load(path);
  if (!maze) {
    std::fprintf(stderr, "double: cannot read the maze file %s\n", path);
    std::exit(99);
  }
  int x = 0, y = 0, heading = 0;
  if (const char* start = std::getenv("MAZE_DOUBLE_START")) {
    // Fields left out keep their 0, so "2 1" starts in cell (2, 1) with heading 0.
    std::istringstream(start) >> x >> y >> heading;
  }
  Options options;
  if (const char* stall = std::getenv("MAZE_DOUBLE_STALL")) {
    const std::string what = stall;
    options.stall_turn = what == "turn" || what == "turn-failed";
    options.stalled_reading = what == "turn-failed" ? -1 : 0;
    options.stall_drive = what == "drive";
    // With the cell three times as long, a drive of one usual cell is only a third of it, below
    // the half that motors_changed() asks for, so the robot stays in its cell.
    if (what == "short") options.cell_mm = 3 * options.cell_mm;
  }
  if (const char* motion = std::getenv("MAZE_DOUBLE_MOTION")) {
    options.has_motion = true;
    options.motion = motion;
    options.grid_spin = true;
  }
  w.reset(*maze, x, y, heading, options);
  w.report_at_exit();
}

}  // namespace

void World::report_at_exit() {
  // Registered once; later calls only change which world is reported.
  if (reported == nullptr) std::atexit(report);
  reported = this;
}

World& world() {
  static World instance;
  static bool loaded = false;
  if (!loaded) {
    // Set before loading, so that a call of world() during the load would not start it again. The
    // instance is constructed before report() is registered, so at exit the report runs while it
    // still exists.
    loaded = true;
    load_from_environment(instance);
  }
  return instance;
}

}  // namespace maze_double

// ---- The robot-layer operations the maze solver calls -----------------------------------
using maze_double::world;

namespace {
std::string call_text(const char* name, std::initializer_list<int> args) {
  std::string text = std::string(name) + "(";
  const char* separator = "";
  for (int a : args) {
    text += separator + std::to_string(a);
    separator = ",";
  }
  return text + ")";
}
}  // namespace

int PSDGetRaw(int psd) {
  world().log(call_text("PSDGetRaw", {psd}));
  return world().psd(psd);
}

int MOTORDriveRaw(int motor, int value) {
  world().log(call_text("MOTORDriveRaw", {motor, value}));
  return world().drive(motor, value);
}

int ENCODERReset(int encoder) {
  world().log(call_text("ENCODERReset", {encoder}));
  return world().encoder_reset(encoder);
}

int ENCODERRead(int encoder) {
  world().log(call_text("ENCODERRead", {encoder}));
  return world().encoder_read(encoder);
}

int VWGetPosition(int& x, int& y, int& phi) {
  world().log("VWGetPosition()");
  world().pose(x, y, phi);
  return 0;
}

// ---- What the corrected drive reads of the robot layer -----------------------------------
std::atomic<float> tick_ratio{static_cast<float>(maze_double::kTickMm)};
std::atomic<int32_t> wheel_dist{90};
std::atomic<int32_t> F_CONTROL{10};

int OSVersionIO(char* text) {
  std::strcpy(text, "double");
  return world().options().io_version;
}

const char* KITHdtPath() {
  return "double-hdt.txt";
}

// Returns -1 when no motion text is set, but 0 when it is set and empty. Fields without "=" or
// with a name too long for its buffer are skipped and not counted: "a=1.5 b c=2" gives two
// settings.
int HDTLoadMOTION(const char*, HDTSetting* settings, int capacity) {
  const auto& options = world().options();
  if (!options.has_motion) return -1;
  std::istringstream fields(options.motion);
  int count = 0;
  for (std::string field; fields >> field && count < capacity;) {
    const size_t eq = field.find('=');
    if (eq == std::string::npos || eq >= sizeof settings[count].name) continue;
    std::memcpy(settings[count].name, field.data(), eq);
    settings[count].name[eq] = '\0';
    settings[count].value = std::strtod(field.c_str() + eq + 1, nullptr);
    ++count;
  }
  return count;
}

int VWWait() {
  world().log("VWWait()");
  return 0;
}

// The double's robot is all there: nothing to account for, but the account is noted.
int MISSINGReport() {
  world().log("MISSINGReport()");
  world().note_event("missing parts reported");
  return 0;
}

int OSWait(int n) {
  world().log(call_text("OSWait", {n}));
  world().advance(n);
  return 0;
}

void SAFECheck() {
  const int sig = world().stop_signal();
  if (sig == 0) return;
  // Stopping through drive() settles a turn or move in progress, and the exit report then shows
  // both motors at 0. Signal 2 gives exit status 130.
  world().drive(1, 0);
  world().drive(2, 0);
  std::exit(128 + sig);
}

// ---- The clock: virtual, moved by every call --------------------------------------------
int64_t clockMonotonicUs() {
  // Time moves even when only the clock is read, so a loop waiting for a deadline ends.
  world().advance(1);
  return world().now_us();
}

void clockSleepUs(int64_t us) {
  world().advance(us > 0 ? us : 1);
}

void clockTimeOfDay(int64_t& seconds, int32_t& microseconds) {
  world().advance(1);
  seconds = world().now_us() / 1000000;
  microseconds = static_cast<int32_t>(world().now_us() % 1000000);
}

void clockBusyRounds(int64_t rounds) {
  // The added 1 makes even zero rounds take time: 0 rounds cost 1 us and 80000 cost 3.
  world().advance(rounds / 40000 + 1);
}

// The maze solver attaches no periodic function; the tick never runs here.
void clockTickStart(TickHandler) {}
void clockTickHold() {}
void clockTickRelease() {}
bool clockTickHeld() {
  return false;
}
bool clockInTick() {
  return false;
}
