// The models' fault switches: a wheel that stalls or slips, a board that garbles its bytes
// or is unplugged and plugged back at the same path.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "sim/core/machine_timing.h"
#include "sim/core/random_stream.h"
#include "sim/core/virtual_clock.h"
#include "sim/devices/file_descriptors.h"
#include "sim/devices/io_board.h"
#include "sim/devices/serial_ports.h"
#include "sim/world/maze.h"
#include "sim/world/robot_choice.h"
#include "sim/world/robot_world.h"

namespace {

using namespace sim;

// Each call builds the world from the same arguments, so when two worlds differ, the switch under
// test is the reason.
RobotWorld openFloor() {
  return RobotWorld(Maze(6, 6), builtinRobot("ideal"), {{2, 2}, Side::North}, 1);
}

// The time goes to advanceTo as a point on the world's clock, so it equals the driving time only
// for a world still at zero.
void driveBoth(RobotWorld& w, int64_t for_ns) {
  w.setMotorDuty(Wheel::Left, 30, 0);
  w.setMotorDuty(Wheel::Right, 30, 0);
  w.advanceTo(for_ns);
}

TEST(WheelFaults, StalledWheelStandsWhileTheOtherTurnsAndRecoversWhenReleased) {
  RobotWorld w = openFloor();
  w.setWheelStalled(Wheel::Left, true);
  driveBoth(w, 500'000'000);
  EXPECT_EQ(w.pulseTotal(Wheel::Left), 0u);
  EXPECT_GT(w.pulseTotal(Wheel::Right), 100u);
  w.setWheelStalled(Wheel::Left, false);  // the duty it was last told comes back
  // No duty is set again: the second half second alone must bring the left count from 0 past 100.
  w.advanceTo(1'000'000'000);
  EXPECT_GT(w.pulseTotal(Wheel::Left), 100u);
}

TEST(WheelFaults, SlippingWheelCountsItsTravelButTheRobotTurnsTowardIt) {
  RobotWorld straight = openFloor(), slipping = openFloor();
  slipping.setWheelGround(Wheel::Right, 0.5);
  driveBoth(straight, 300'000'000);
  driveBoth(slipping, 300'000'000);
  // Exact equality: the factor of 0.5 acts between wheel and floor, so the pulses cannot reveal
  // the slip.
  EXPECT_EQ(slipping.pulseTotal(Wheel::Right), straight.pulseTotal(Wheel::Right));
  // Less travel on the right: the robot swings to the right, clockwise.
  EXPECT_LT(slipping.pose().heading_rad, straight.pose().heading_rad - 0.05);
}

class BoardLine : public ::testing::Test {
 protected:
  // Members are built in declaration order, so clock_, fds_ and timing_ exist when ports_ takes
  // them, and board_ exists once the body attaches it.
  BoardLine() : clock_(), ports_(clock_, fds_, timing_) { ports_.attach(kPath, board_); }
  // Sends "v" and returns what came back within 50 ms (empty on a failed call).
  std::string askVersion(int fd) {
    if (ports_.write(fd, "v\r", 2) != 2) return {};
    // Time here is virtual, so the reply can only arrive if the clock is moved between write and
    // read.
    clock_.advanceTo(clock_.now() + 50'000'000);
    char buf[64];
    const ssize_t n = ports_.read(fd, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }
  static constexpr const char* kPath = "/dev/ttyBOARD";
  VirtualClock clock_;
  FileDescriptors fds_;
  MachineTiming timing_;
  SerialPorts ports_;
  IoBoard board_;
};

TEST_F(BoardLine, UnpluggedBoardFailsItsOpenFilesAndOpensAfreshWhenBack) {
  const int fd = ports_.open(kPath, O_RDWR | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  const std::string version = askVersion(fd);
  EXPECT_NE(version, "");
  ports_.setPresent(kPath, false);
  // Cleared so that ENOENT can only come from the open below; the EIO expected after it then
  // differs from this leftover.
  errno = 0;
  EXPECT_EQ(ports_.open(kPath, O_RDWR), -1);
  EXPECT_EQ(errno, ENOENT);
  char b;
  EXPECT_EQ(ports_.read(fd, &b, 1), -1);
  EXPECT_EQ(errno, EIO);
  ports_.setPresent(kPath, true);
  EXPECT_EQ(ports_.write(fd, "v\r", 2), -1) << "a file opened before the unplug stays dead";
  EXPECT_EQ(errno, EIO);
  const int again = ports_.open(kPath, O_RDWR | O_NONBLOCK);
  ASSERT_GE(again, 0);
  EXPECT_EQ(askVersion(again), version);
}

TEST_F(BoardLine, GarbledBoardChangesBytesOnlyAtItsRate) {
  const int fd = ports_.open(kPath, O_RDWR | O_NONBLOCK);
  const std::string clean = askVersion(fd);
  ASSERT_FALSE(clean.empty());
  board_.setGarbageRate(1.0, RandomStream(7, Stream::FaultBoardGarbage));
  const std::string garbled = askVersion(fd);
  // Compared first, so that a lost reply, which askVersion gives as an empty string, cannot pass
  // as a garbled one.
  ASSERT_EQ(garbled.size(), clean.size());
  EXPECT_NE(garbled, clean);
}

}  // namespace
