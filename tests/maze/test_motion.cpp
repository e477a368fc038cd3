// The MOTION line's settings: which drive, the defaults, and the checks of each value.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "maze/maze_func_motion.h"
#include "world_fixture.h"

namespace {

// Every placement uses the same closed one-cell maze with the robot facing north, so the MOTION
// line is the sole thing that varies between these tests.
class Motion : public maze_test::WorldTest {
 protected:
  // has_motion is set apart from the text, which keeps a line with no fields distinct from a
  // description without the line.
  void with_line(const char* fields) {
    maze_double::Options options;
    options.has_motion = true;
    options.motion = fields;
    place("o---o\n|   |\no---o\n", 0, 0, 0, options);
  }
};

// The null result is how a caller tells a missing line from a line whose settings are all
// defaults.
TEST_F(Motion, NoLineMeansTheDriveAsSpecified) {
  place("o---o\n|   |\no---o\n", 0, 0, 0);
  EXPECT_EQ(motion_settings(), nullptr);
}

TEST_F(Motion, BareLineGivesTheDefaults) {
  with_line("");
  const MotionSettings* m = motion_settings();
  ASSERT_NE(m, nullptr);
  const MotionSettings defaults;
  EXPECT_EQ(m->pitch, defaults.pitch);
  EXPECT_EQ(m->front_centre, defaults.front_centre);
  EXPECT_EQ(m->head_kp, defaults.head_kp);
}

TEST_F(Motion, SettingsTakeTheirValuesAndTheFileIsReadOnce) {
  with_line("pitch=351 front_centre=90.5 steer=0.3");
  const MotionSettings* m = motion_settings();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->pitch, 351.0);
  EXPECT_EQ(m->front_centre, 90.5);
  EXPECT_EQ(m->steer, 0.3);
  // Placing again rewrites the description, but the values parsed by the first motion_settings()
  // call stay in force, so 351 comes back and not 200.
  with_line("pitch=200");  // a changed file is not read again in the same run
  EXPECT_EQ(motion_settings()->pitch, 351.0);
}

struct RejectCase {
  const char* name;
  double value;
  const char* message;
};

class MotionReject : public ::testing::TestWithParam<RejectCase> {};

// The kept values quoted in the messages are the defaults of a fresh MotionSettings; changing a
// default of pitch, learn, coast or scale_sd means changing its rows too.
TEST_P(MotionReject, IsReportedAndKeepsTheValue) {
  const RejectCase c = GetParam();
  MotionSettings s;
  const MotionSettings before = s;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(motion_apply(s, c.name, c.value));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
  EXPECT_EQ(s.pitch, before.pitch);
  EXPECT_EQ(s.learn, before.learn);
  EXPECT_EQ(s.coast, before.coast);
}

// Names are matched with case: "Pitch" is refused although 347 lies within the range of pitch.
INSTANTIATE_TEST_SUITE_P(
    Values, MotionReject,
    ::testing::Values(
        RejectCase{"pitch", 99.0, "MOTION: pitch 99 is outside 100..1000, keeping 347\n"},
        RejectCase{"pitch", 1000.5, "MOTION: pitch 1000.5 is outside 100..1000, keeping 347\n"},
        RejectCase{"learn", -0.1, "MOTION: learn -0.1 is outside 0..1, keeping 0.3\n"},
        RejectCase{"coast", 250.0, "MOTION: coast 250 is outside 0..200, keeping 15\n"},
        RejectCase{"scale_sd", 0.2, "MOTION: scale_sd 0.2 is outside 0..0.1, keeping 0.03\n"},
        RejectCase{"Pitch", 347.0, "MOTION: unknown setting \"Pitch\", ignored\n"},
        RejectCase{"speed", 20.0, "MOTION: unknown setting \"speed\", ignored\n"}));

// Both ends belong to the range, shown by the lower end of pitch and the upper end of learn.
TEST(MotionApply, RangeEndsAreAccepted) {
  MotionSettings s;
  EXPECT_TRUE(motion_apply(s, "pitch", 100.0));
  EXPECT_TRUE(motion_apply(s, "learn", 1.0));
  EXPECT_EQ(s.pitch, 100.0);
  EXPECT_EQ(s.learn, 1.0);
}

// The sample description file with the corrected drive gives every setting its default but
// the figures of its robot's maze and sensors: the README and the file say the same.
TEST(MotionSample, GivesTheDefaultsButItsRobotsFigures) {
  std::ifstream in(std::string(MAZE_DESCRIPTIONS) + "/direct-wired-200hz-corrected.txt");
  ASSERT_TRUE(in) << MAZE_DESCRIPTIONS;
  MotionSettings read;
  int lines = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("MOTION ", 0) != 0) continue;
    ++lines;
    // The 7 skips "MOTION " including its space, the prefix matched above.
    std::istringstream fields(line.substr(7));
    for (std::string field; fields >> field;) {
      const size_t eq = field.find('=');
      // This has to stop the test: with npos, eq + 1 wraps to 0 and std::stod would get the whole
      // field, name included.
      ASSERT_NE(eq, std::string::npos) << field;
      EXPECT_TRUE(motion_apply(read, field.substr(0, eq).c_str(), std::stod(field.substr(eq + 1))))
          << field;
    }
  }
  // Without this check, a file that lost its MOTION line would not be told apart from one with
  // wrong values.
  EXPECT_GT(lines, 0);
  MotionSettings expected;
  expected.pitch = 347;
  expected.wall = 12;
  expected.front_centre = 72;
  expected.left_centre = 103;
  expected.right_centre = 87;
  expected.side_ahead = 30;
  EXPECT_TRUE(read == expected);
}

}  // namespace
