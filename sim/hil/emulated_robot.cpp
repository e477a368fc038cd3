#include "sim/hil/emulated_robot.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

#include "sim/core/exit_status.h"
#include "sim/devices/pwm_pins.h"
#include "sim/hil/real_time.h"

namespace sim::hil {

namespace {

// The H-bridge inputs on the header: the motor layer's wiringPi pins 1 to 4 at their BCM
// numbers (the wiringPi pin map, docs/robot.md's wiring table).
constexpr struct {
  int bcm;
  int pin;
} kMotorLines[] = {
    {18, PwmPins::kMotorAForward},
    {27, PwmPins::kMotorABackward},
    {22, PwmPins::kMotorBBackward},
    {23, PwmPins::kMotorBForward},
};
constexpr int kPwmRange = 100;

void applyMiswiring(HarnessBackDoor& harness, const std::vector<Miswire>& mistakes) {
  for (Miswire m : mistakes) {
    switch (m) {
      case Miswire::MotorsSwapped:
        harness.setMotorsSwapped(true);
        break;
      case Miswire::EncodersSwapped:
        harness.setEncodersSwapped(true);
        break;
      case Miswire::LeftMotorReversed:
        harness.setMotorReversed(Wheel::Left, true);
        break;
      case Miswire::RightMotorReversed:
        harness.setMotorReversed(Wheel::Right, true);
        break;
      case Miswire::LeftEncoderReversed:
        harness.setEncoderReversed(Wheel::Left, true);
        break;
      case Miswire::RightEncoderReversed:
        harness.setEncoderReversed(Wheel::Right, true);
        break;
    }
  }
}

}  // namespace

std::optional<ProgramPose> EmulatedRobot::UnseenProgram::pose() const {
  return std::nullopt;
}

ProgramPlace EmulatedRobot::UnseenProgram::place() const {
  ProgramPlace place;
  const RunStatus* status = status_.load();
  place.has_target = status != nullptr && status->prompt_seen.load() != 0;
  return place;
}

// The board as the pseudo-terminal's thread reaches it: with the world held still and brought
// up to the wall clock first, so a command meets the wheels and walls of its own time.
class EmulatedRobot::LockedBoard : public SerialDevice {
 public:
  LockedBoard(EmulatedRobot& robot, SerialDevice& board) : robot_(robot), board_(board) {}

  void hostSent(uint8_t byte, int64_t t_ns) override {
    std::lock_guard<std::mutex> lock(robot_.mutex_);
    robot_.catchUp();
    board_.hostSent(byte, t_ns);
  }
  std::optional<int64_t> nextByteTime() const override {
    // The serving thread asks this first, and names itself for whoever looks at the process.
    std::call_once(named_, [] { pthread_setname_np(pthread_self(), "hil-board"); });
    std::lock_guard<std::mutex> lock(robot_.mutex_);
    return board_.nextByteTime();
  }
  uint8_t takeByte() override {
    std::lock_guard<std::mutex> lock(robot_.mutex_);
    return board_.takeByte();
  }
  void dropPendingToHost() override {
    std::lock_guard<std::mutex> lock(robot_.mutex_);
    board_.dropPendingToHost();
  }
  void powerCycle() override {
    std::lock_guard<std::mutex> lock(robot_.mutex_);
    board_.powerCycle();
  }

 private:
  EmulatedRobot& robot_;
  SerialDevice& board_;
  mutable std::once_flag named_;
};

EmulatedRobot& EmulatedRobot::start(const RunConfig& config, const EmulationSettings& settings) {
  startRealTime();
  // Never destroyed: the program's exit hooks still reach it.
  return *new EmulatedRobot(config, settings);
}

EmulatedRobot::EmulatedRobot(const RunConfig& config, const EmulationSettings& settings)
    : gpio_(&realTimeNow, this) {
  ProgramLinks links;
  links.probe = &probe_;
  links.program_seen = false;
  // From the world's thread, which blocks every signal: the process takes it on one of the
  // program's threads, as a signal from outside.
  links.raise_signal = [](int signal_number) { kill(getpid(), signal_number); };
  run_ = std::make_unique<ProgramRun>(config, std::move(links));
  probe_.watch(&run_->status());
  has_bus_ = run_->machine().hasI2cBus();
  applyMiswiring(run_->robot().harness(), settings.miswiring);
  // The H-bridges hang on the header's lines whether or not the program claims them.
  PwmPins& pwm = run_->machine().pwm();
  pwm.setUp();
  for (const auto& m : kMotorLines) pwm.create(m.pin, 0, kPwmRange, 0);
  if (!settings.line_record_path.empty() &&
      !record_.open(settings.line_record_path.c_str(), static_cast<long>(getpid()),
                    realTimeOrigin())) {
    failRunStart("cannot write the line record " + settings.line_record_path + ": " +
                 std::strerror(errno));
  }
  // Threads made while it holds start with every signal blocked, as the emulation's own must.
  SignalsHeld blocked;
  if (SerialDevice* board = run_->robot().board()) {
    locked_board_ = std::make_unique<LockedBoard>(*this, *board);
    serveBoard(config.io_board_path);
  }
  world_ = std::thread(&EmulatedRobot::worldLoop, this);
  world_.detach();
}

void EmulatedRobot::serveBoard(const std::string& path) {
  Expected<std::unique_ptr<PtyServer>> server = PtyServer::start(*locked_board_);
  if (!server) failRunStart(server.message());
  board_server_ = std::move(*server);
  // The program finds the board where usbSearch says it is.
  unlink(path.c_str());
  if (symlink(board_server_->slavePath().c_str(), path.c_str()) != 0) {
    failRunStart("cannot link " + path + " to the board's terminal " + board_server_->slavePath() +
                 ": " + std::strerror(errno));
  }
}

void EmulatedRobot::lineChanged(const LineRow& row) {
  record_.write(row);
  if (row.event != LineEvent::Release) edges_.push({row.t_ns, row.line, row.level});
}

void EmulatedRobot::feedMotors(int64_t t_ns) {
  while (const std::optional<LineEdge> edge = edges_.pop()) {
    if (edge->line >= 0 && edge->line < EmulatedGpioChip::kLines) {
      waveforms_[edge->line].set(edge->t_ns, edge->level);
    }
  }
  PwmPins& pwm = run_->machine().pwm();
  for (const auto& m : kMotorLines) {
    pwm.write(m.pin, waveforms_[m.bcm].dutyPercent(t_ns, kPwmPeriodNs), t_ns);
  }
}

void EmulatedRobot::catchUp() {
  // Once the last figures are out nothing moves: a late byte of the board changes no figure.
  if (parked_.load()) return;
  VirtualClock& clock = run_->machine().clock();
  const int64_t now = realTimeNow();
  if (now > clock.now()) clock.advanceTo(now);
  feedMotors(clock.now());
}

void EmulatedRobot::worldLoop() {
  // Created with every signal blocked; said again here, so nothing depends on the creator.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  pthread_setname_np(pthread_self(), "hil-world");
  int64_t next = realTimeNow();
  while (!parked_.load()) {
    next += kWorldPeriodNs;
    const int64_t now = realTimeNow();
    if (next < now) next = now;  // fell behind (a loaded machine, a stopped process)
    sleepUntilRealTime(next);
    std::lock_guard<std::mutex> lock(mutex_);
    if (parked_.load()) break;
    catchUp();
  }
}

void EmulatedRobot::i2cOpened(int fd) {
  SignalsHeld held;
  std::lock_guard<std::mutex> lock(mutex_);
  i2c_.erase(fd);
  i2c_.emplace(fd, run_->machine().bus());
}

int EmulatedRobot::i2cIoctl(int fd, unsigned long request, void* arg) {
  // A transfer finishes before any handler runs on this thread, as in the kernel.
  SignalsHeld held;
  int result = 0;
  int64_t done_ns = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (parked_.load()) return -EIO;
    auto it = i2c_.find(fd);
    if (it == i2c_.end()) return -EBADF;
    catchUp();
    result = it->second.ioctl(request, arg);
    // The bus charged the transfer's wire time on the world's clock.
    done_ns = run_->machine().clock().now();
  }
  sleepUntilRealTime(done_ns);
  return result;
}

void EmulatedRobot::i2cClosed(int fd) {
  SignalsHeld held;
  std::lock_guard<std::mutex> lock(mutex_);
  i2c_.erase(fd);
}

void EmulatedRobot::finishAtExit() {
  SignalsHeld held;
  std::lock_guard<std::mutex> lock(mutex_);
  if (parked_.load()) return;
  catchUp();
  parked_.store(true);
  run_->finish("program-ended", false);
  record_.write(LineRow{realTimeNow(), LineEvent::Exit, -1, -1});
}

}  // namespace sim::hil
