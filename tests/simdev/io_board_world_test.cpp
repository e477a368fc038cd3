// The IO board wired to the world: which wheel a motor or encoder number is, the duties a
// drive speed gives, the counts in the board's 16 bits, and the sensors' readings.
#include "sim/devices/io_board_world.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

#include "machine_fixture.h"

namespace {

using sim::MotorCommand;
using sim::RandomStream;
using sim::Stream;
using K = MotorCommand::Kind;

class IoBoardWorldTest : public ::testing::Test {
 protected:
  simtest::ScriptedPhysics world_;
  sim::IoBoardWorld wiring_{world_, 0.0, RandomStream(1, Stream::TestScript)};
};

TEST_F(IoBoardWorldTest, DriveCommandsSetTheDutiesOfTheirWheelOnly) {
  struct Case {
    MotorCommand command;
    std::array<int, 2> left, right;  // forward and backward duty after it
  };
  const Case cases[] = {
      {{K::Drive, 1, 30}, {30, 0}, {0, 0}},
      {{K::Drive, 2, -45}, {30, 0}, {0, 45}},
      {{K::Drive, 1, 127}, {100, 0}, {0, 45}},  // clamped to full duty
      {{K::Drive, 2, -128}, {100, 0}, {0, 100}},
      {{K::Drive, 3, 50}, {100, 0}, {0, 100}},  // no third motor
      {{K::Speed, 1, 0}, {100, 0}, {0, 100}},   // only drive commands move a wheel
      {{K::PidOff, 2}, {100, 0}, {0, 100}},
      {{K::Drive, 1, 0}, {0, 0}, {0, 100}},
  };
  for (const Case& c : cases) {
    wiring_.motorCommand(c.command);
    EXPECT_EQ(world_.duties[0], c.left) << c.command.motor << " " << c.command.value;
    EXPECT_EQ(world_.duties[1], c.right) << c.command.motor << " " << c.command.value;
  }
}

TEST_F(IoBoardWorldTest, EncoderCountsAreTheWheelsPositionsInSixteenBits) {
  struct Case {
    uint64_t left, right;
    int encoder;
    int16_t count;
  };
  const Case cases[] = {
      {250, 0, 1, 250},    {0, 580, 2, 580},  {32767, 0, 1, 32767}, {32768, 0, 1, -32768},
      {70000, 0, 1, 4464}, {0, 65535, 2, -1}, {5, 6, 0, 0},         {5, 6, 3, 0},
  };
  for (const Case& c : cases) {
    world_.pulses = {c.left, c.right};
    EXPECT_EQ(wiring_.encoderCount(c.encoder), c.count) << c.encoder << " " << c.left;
  }
}

TEST_F(IoBoardWorldTest, SensorsOneToFourReadFrontLeftRightBackInWholeMillimetres) {
  world_.ranges = {150.4, 100.6, 1'500'000.0, -3.0};
  const std::pair<int, int> cases[] = {{1, 150}, {2, 101}, {3, 999999}, {4, 0}, {0, 0}, {5, 0}};
  for (auto [sensor, reading] : cases)
    EXPECT_EQ(wiring_.distanceReading(sensor), reading) << sensor;
}

TEST_F(IoBoardWorldTest, ReadingNoiseScattersAroundTheTrueRange) {
  world_.ranges[0] = 500.0;
  sim::IoBoardWorld noisy(world_, 3.0, RandomStream(7, Stream::TestScript));
  std::set<int> own;
  for (int i = 0; i < 50; ++i) own.insert(noisy.distanceReading(1));
  EXPECT_GT(own.size(), 3u);
  EXPECT_GT(*own.begin(), 480);
  EXPECT_LT(*own.rbegin(), 520);
  // A noise fault adds its own on top.
  noisy.addReadingNoise(40.0, RandomStream(8, Stream::TestScript));
  int far = 0;
  for (int i = 0; i < 50; ++i) far += std::abs(noisy.distanceReading(1) - 500) > 20;
  EXPECT_GT(far, 10);
}

}  // namespace
