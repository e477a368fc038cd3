// Robot profiles: the shipped files read and give back exactly what they hold, a base and
// a noise scale act as documented, a broken profile is refused with the field and the line,
// and a robot is chosen by name, family and IO version, or from a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "sim/world/builtin_profiles.h"
#include "sim/world/robot_choice.h"
#include "sim/world/robot_profile.h"

namespace sim {
namespace {

namespace fs = std::filesystem;

// A function that returns a value cannot use ASSERT, so a refused text records a failure and
// yields a default profile instead of dereferencing an empty result.
RobotProfile parsed(const std::string& text) {
  const Expected<RobotProfile> p = parseRobotProfile(text, "test");
  EXPECT_TRUE(p) << p.message();
  return p ? *p : RobotProfile{};
}

// The canonical text of a shipped profile with one line changed (or dropped when `value`
// is empty); the key must be there.
std::string withLine(const std::string& key, const std::string& value,
                     const std::string& profile = "ideal-io8") {
  std::string text = robotProfileText(builtinRobot(profile));
  // The search takes the first match anywhere in the text, so the key must be the full dotted
  // name; a shorter tail could match inside another key.
  const size_t at = text.find(key + " = ");
  EXPECT_NE(at, std::string::npos) << key;
  const size_t end = text.find('\n', at);
  // The newline goes with the old line and comes back only with a new value, so dropping a line
  // leaves no blank one and the lines after it move up by one.
  text.replace(at, end + 1 - at, value.empty() ? "" : key + " = " + value + "\n");
  return text;
}

TEST(RobotProfile, ShippedProfilesReadAndWriteBackExactly) {
  // Three families for two IO versions make six. The check also keeps the loop from passing on an
  // empty list.
  ASSERT_GE(builtinProfiles().size(), 6u);
  for (const BuiltinProfile& b : builtinProfiles()) {
    SCOPED_TRACE(std::string(b.name));
    const Expected<RobotProfile> p = parseRobotProfile(b.text, std::string(b.name));
    ASSERT_TRUE(p) << p.message();
    EXPECT_EQ(p->name, b.name);
    EXPECT_EQ(p->io_version, b.name.ends_with("-io7") ? 7 : 8);
    // Every figure in the fewest digits that read back: the same doubles, bit for bit.
    const Expected<RobotProfile> back = parseRobotProfile(robotProfileText(*p), "canonical");
    ASSERT_TRUE(back) << back.message();
    // Comparing whole profiles means that a field which the writer leaves out, or rounds, shows up
    // here unless it falls back to the same value.
    EXPECT_EQ(*back, *p);
  }
}

TEST(RobotProfile, FamiliesDifferAsDocumented) {
  for (int io : {7, 8}) {
    SCOPED_TRACE(io);
    const RobotProfile ideal = builtinRobot("ideal", io);
    const RobotProfile realistic = builtinRobot("realistic", io);
    const RobotProfile doubled = builtinRobot("doubled-noise", io);
    EXPECT_EQ(ideal.settle, Settle::OnGrid);
    // Every noise field except the slip's correlation time must be at its NoiseParams default. The
    // time is copied from the profile itself, so its value is left open.
    EXPECT_EQ(ideal.noise, NoiseParams{.slip_correlation_s = ideal.noise.slip_correlation_s});
    EXPECT_EQ(realistic.settle, Settle::Never);
    EXPECT_GT(realistic.noise.range_sd_mm, 0);
    // Both realistic robots share one noise; the doubled one doubles every size of it.
    EXPECT_EQ(realistic.noise, builtinRobot("realistic", 15 - io).noise);
    // The slip's correlation time is left out of the list, so the comparison below also proves
    // that the doubled robot keeps it. Doubling a binary floating-point number is exact, which is
    // why plain equality holds.
    NoiseParams twice = realistic.noise;
    for (double* v :
         {&twice.motor_gain_sd, &twice.dead_band_sd_pct, &twice.lag_sd, &twice.wheel_scale_sd,
          &twice.slip_sd, &twice.range_sd_mm, &twice.range_timeout_rate}) {
      *v *= 2;
    }
    EXPECT_EQ(doubled.noise, twice);
    EXPECT_EQ(doubled.params, realistic.params);
    EXPECT_EQ(doubled.settle, Settle::Never);
  }
  // The IO-board robot is one chassis, ideal or realistic.
  EXPECT_EQ(builtinRobot("ideal", 7).params, builtinRobot("realistic", 7).params);
}

TEST(RobotProfile, ABaseGivesEveryFigureAndTheLinesAfterItOverride) {
  const RobotProfile p = parsed(
      "# a slower processor\n"
      "base = ideal-io7\n"
      "name = slow-pi\n"
      "processor.busy_round_ns = 4.8   # 20 % slower\n"
      "motor.left.lag_s = 0.125\n");
  // The expectation starts from the base and changes just the four things the text names, so a
  // line that disturbed another figure would break the comparison. It also covers a comment before
  // the base line and one after a value.
  RobotProfile expected = builtinRobot("ideal-io7");
  expected.name = "slow-pi";
  expected.busy_round_ns = 4.8;
  expected.params.left_motor.lag_s = 0.125;
  EXPECT_EQ(p, expected);
}

TEST(RobotProfile, NoiseScaleScalesEachSizeOfNoiseButNotTheSlipsTime) {
  const RobotProfile base = builtinRobot("realistic-io8");
  const RobotProfile half = parsed("base = realistic-io8\nname = half\nnoise_scale = 0.5\n");
  // Halving these figures is exact in binary, so the scaled values can be compared with EXPECT_EQ
  // rather than within a tolerance.
  EXPECT_EQ(half.noise.motor_gain_sd, base.noise.motor_gain_sd * 0.5);
  EXPECT_EQ(half.noise.dead_band_sd_pct, base.noise.dead_band_sd_pct * 0.5);
  EXPECT_EQ(half.noise.lag_sd, base.noise.lag_sd * 0.5);
  EXPECT_EQ(half.noise.wheel_scale_sd, base.noise.wheel_scale_sd * 0.5);
  EXPECT_EQ(half.noise.slip_sd, base.noise.slip_sd * 0.5);
  EXPECT_EQ(half.noise.range_sd_mm, base.noise.range_sd_mm * 0.5);
  EXPECT_EQ(half.noise.slip_correlation_s, base.noise.slip_correlation_s);
  EXPECT_EQ(half.params, base.params);
  // The scale acts on the figures as this text leaves them, whatever the order of lines.
  const RobotProfile own =
      parsed("noise_scale = 3\nbase = realistic-io8\nname = own\nnoise.slip_sd = 0.02\n");
  // The scale stands on the first line, before both the base and the figure it acts on, and still
  // gives 0.02 * 3 = 0.06. A scale applied while reading would have missed the 0.02. The product
  // by 3 may round, hence the tolerant comparison.
  EXPECT_DOUBLE_EQ(own.noise.slip_sd, 0.06);
}

// The tyres' scales have a default, so a whole profile written before them still reads; the
// canonical text names them only on a robot whose tyres differ, and reads back exactly.
TEST(RobotProfile, TyreScalesDefaultToTheMeasuredTyreAndAreWrittenWhereTheyDiffer) {
  const RobotProfile ideal = builtinRobot("ideal-io8");
  // Index 0 is the left tyre and index 1 the right, as the worn robot below shows: setting the
  // right scale changes the second number.
  EXPECT_EQ(ideal.params.tyre_scale, (std::array<double, 2>{1.0, 1.0}));
  EXPECT_EQ(robotProfileText(ideal).find("tyre."), std::string::npos);
  const RobotProfile worn = parsed("base = ideal-io8\nname = worn\ntyre.right.scale = 0.98\n");
  EXPECT_EQ(worn.params.tyre_scale, (std::array<double, 2>{1.0, 0.98}));
  const std::string text = robotProfileText(worn);
  EXPECT_NE(text.find("tyre.right.scale = 0.98\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("tyre.left.scale"), std::string::npos) << text;
  EXPECT_EQ(parsed(text), worn);
}

// The off-nominal robots the corrected drive is measured on (docs/performance.md) read, each
// named after its file and made for the IO version its name ends in.
TEST(RobotProfile, TheOffNominalRobotsRead) {
  // Counts the profiles read, so that a directory without a single .robot file fails at the end
  // instead of passing unseen.
  int read = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(PROFILE_DATA_DIR)) {
    if (e.path().extension() != ".robot") continue;
    SCOPED_TRACE(e.path().filename().string());
    std::ifstream in(e.path());
    // Stream-buffer iterators keep spaces and newlines, which formatted reading would skip; the
    // parser needs the line structure.
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const Expected<RobotProfile> p = parseRobotProfile(text, e.path().filename().string());
    ASSERT_TRUE(p) << p.message();
    // The stem is the file name without .robot, so the name inside the file and the -io7 ending
    // are both checked against the same string.
    const std::string stem = e.path().stem().string();
    EXPECT_EQ(p->name, stem);
    EXPECT_EQ(p->io_version, stem.ends_with("-io7") ? 7 : 8);
    ++read;
  }
  EXPECT_GT(read, 0);
}

TEST(RobotProfile, CommentsBlankLinesAndCarriageReturnsAreLayoutOnly) {
  // Each newline becomes trailing blanks, a comment, a CRLF and then a line holding a lone
  // carriage return. A line such as "io = 8" turns into "io = 8   # a note" plus an empty line,
  // and must still read as 8.
  std::string crlf;
  for (char c : robotProfileText(builtinRobot("realistic-io8"))) {
    if (c == '\n')
      crlf += "   # a note\r\n\r\n";
    else
      crlf += c;
  }
  EXPECT_EQ(parsed("\n# heading\n" + crlf), builtinRobot("realistic-io8"));
}

TEST(RobotProfile, ABrokenProfileNamesTheFieldAndTheLine) {
  // Each case holds a label for failures, a text with one fault and the exact message. Comparing
  // the whole message pins the line number, the field, the allowed range and the quoting together.
  struct Case {
    const char* what;
    std::string text;
    std::string message;  // the whole of it
  };
  const std::string base = "base = ideal-io8\nname = x\n";
  const Case cases[] = {
      {"no equals sign", base + "motor.left.lag_s 0.1\n",
       "test:3: expected KEY = VALUE, not \"motor.left.lag_s 0.1\""},
      {"no key", base + "= 3\n", "test:3: a value without a key: \"= 3\""},
      {"no value", base + "motor.left.lag_s =   # to do\n", "test:3: motor.left.lag_s: no value"},
      {"unknown field", base + "motor.lefft.lag_s = 0.1\n",
       "test:3: unknown field \"motor.lefft.lag_s\""},
      {"given twice", base + "body.step_s = 0.001\n\nbody.step_s = 0.002\n",
       "test:5: body.step_s is given twice (first on line 3)"},
      {"not a number", base + "motor.right.gain_mm_s_per_pct = fast\n",
       "test:3: motor.right.gain_mm_s_per_pct must be a number above 0 and at most 1000, not "
       "\"fast\""},
      {"trailing text", base + "motor.right.lag_s = 0.1s\n",
       "test:3: motor.right.lag_s must be a number from 0.001 to 10, not \"0.1s\""},
      {"below range", base + "motor.right.lag_s = 0\n",
       "test:3: motor.right.lag_s must be a number from 0.001 to 10, not \"0\""},
      {"above range", base + "noise.range_timeout_rate = 1.5\n",
       "test:3: noise.range_timeout_rate must be a number from 0 to 1, not \"1.5\""},
      {"tyre off by half", base + "tyre.left.scale = 0.4\n",
       "test:3: tyre.left.scale must be a number from 0.5 to 2, not \"0.4\""},
      {"infinite", base + "maze.cell_pitch_mm = inf\n",
       "test:3: maze.cell_pitch_mm must be a number from 50 to 2000, not \"inf\""},
      {"not a number at all", base + "maze.cell_pitch_mm = nan\n",
       "test:3: maze.cell_pitch_mm must be a number from 50 to 2000, not \"nan\""},
      {"bad description file", base + "description.file = ../hdt.txt\n",
       "test:3: description.file must be a file name of descriptions/, not \"../hdt.txt\""},
      {"zero step", base + "body.step_s = 0\n",
       "test:3: body.step_s must be a number from 1e-05 to 0.01, not \"0\""},
      {"bad io", base + "io = 9\n", "test:3: io must be 7 or 8, not \"9\""},
      {"bad settle", base + "settle = sometimes\n",
       "test:3: settle must be grid or none, not \"sometimes\""},
      {"bad name", "base = ideal-io8\nname = my robot\n",
       "test:2: name must be letters, digits, '.', '-' and '_' (at most 64), not \"my robot\""},
      {"bytes quoted safely", base + "\x01\xff junk\n",
       "test:3: expected KEY = VALUE, not \"?? junk\""},
      {"unknown base", "name = x\nbase = perfect\n",
       "test:2: base \"perfect\" is not a built-in profile (" + builtinProfileList() + ")"},
      {"no name", "base = ideal-io8\n", "test: missing name"},
      {"missing figures", "name = x\nio = 8\nsettle = grid\nmaze.cell_pitch_mm = 346\n",
       "test: missing description.file, maze.wall_thickness_mm, body.wheel_base_mm, "
       "body.front_mm and 33 more (or a base to take them from)"},
      {"walls as wide as the pitch",
       base + "maze.wall_thickness_mm = 100\nmaze.cell_pitch_mm = 90\n",
       "test:3: maze.wall_thickness_mm 100 must be below maze.cell_pitch_mm 90"},
      {"slip faster than a step", base + "noise.slip_correlation_s = 0.001\nbody.step_s = 0.005\n",
       "test:3: noise.slip_correlation_s 0.001 must be at least body.step_s 0.005"},
      {"scaled past its range", "base = realistic-io8\nname = x\nnoise_scale = 60\n",
       "test:3: noise_scale 60 takes noise.motor_gain_sd to 1.2; it must be a number from 0 to "
       "0.5"},
      {"bad scale", base + "noise_scale = -1\n",
       "test:3: noise_scale must be a number from 0 to 100, not \"-1\""},
      {"time-outs on the IO board",
       "base = realistic-io7\nname = x\nnoise.range_timeout_rate = 0.1\n",
       "test:3: noise.range_timeout_rate must be 0 on an io 7 robot: the IO board's distance "
       "readings do not time out"},
      {"time-outs moved onto the IO board",
       "base = realistic-io8\nname = x\nio = 7\n"
       "noise.range_timeout_rate = 0.1\n",
       "test:4: noise.range_timeout_rate must be 0 on an io 7 robot: the IO board's distance "
       "readings do not time out"},
  };
  for (const Case& c : cases) {
    const Expected<RobotProfile> p = parseRobotProfile(c.text, "test");
    // Stops at a text that was wrongly accepted, since the message below belongs to a refusal.
    ASSERT_FALSE(p) << c.what;
    EXPECT_EQ(p.message(), c.message) << c.what;
  }
}

TEST(RobotProfile, EveryFieldIsRequiredWithoutABase) {
  // Dropping any one line of a whole profile is refused, naming that line's key.
  const std::string whole = robotProfileText(builtinRobot("ideal-io8"));
  // start is the first character of the line to drop and moves past its newline on each round.
  // This relies on the canonical text ending every line, the last included, with a newline.
  size_t start = 0;
  int lines = 0;
  while (start < whole.size()) {
    const size_t end = whole.find('\n', start);
    const std::string line = whole.substr(start, end - start);
    // Cutting at the first " = " leaves the key alone, as the message names keys without their
    // values.
    const std::string key = line.substr(0, line.find(" = "));
    const Expected<RobotProfile> p =
        parseRobotProfile(whole.substr(0, start) + whole.substr(end + 1), "test");
    ASSERT_FALSE(p) << key;
    // rfind with position 0 matches at the beginning of the message only, so text after the key is
    // allowed. This robot's text has no tyre lines, the optional ones, so every line in it can be
    // demanded.
    EXPECT_EQ(p.message().rfind("test: missing " + key, 0), 0u) << p.message();
    start = end + 1;
    ++lines;
  }
  // Guards against a loop that ran over a short or empty text. The missing-figures case above fits
  // the bound: 4 keys given and 37 missing make 41.
  EXPECT_GT(lines, 40);
}

// Gives each test an empty directory to write profiles into. GoogleTest builds a new fixture per
// test and calls SetUp and TearDown around its body, so no file carries over from one test to the
// next.
class ChooseRobot : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time from sharing, and deleting, one
    // directory.
    dir_ = fs::temp_directory_path() / ("robot_profile_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string file(const std::string& name, const std::string& text) {
    const std::string path = (dir_ / name).string();
    // Binary mode writes the bytes just as given. The stream is a temporary, so it is flushed and
    // closed at the end of this statement and the file is complete before the path is handed on.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  fs::path dir_;
};

TEST_F(ChooseRobot, AFamilyNameTakesTheIoVersionAndAFullNameHasItsOwn) {
  struct Case {
    std::string name;
    std::optional<int> io;
    std::string chosen;
  };
  // Without an IO version a family name falls back to 8. A full name needs none, and one that
  // agrees with its ending, as in the last case, is accepted.
  const Case cases[] = {
      {"ideal", std::nullopt, "ideal-io8"},     {"ideal", 7, "ideal-io7"},
      {"realistic", 8, "realistic-io8"},        {"doubled-noise", 7, "doubled-noise-io7"},
      {"ideal-io7", std::nullopt, "ideal-io7"}, {"realistic-io7", 7, "realistic-io7"}};
  for (const Case& c : cases) {
    const Expected<RobotProfile> r = chooseRobot(c.name, c.io);
    ASSERT_TRUE(r) << c.name << ": " << r.message();
    EXPECT_EQ(r->name, c.chosen);
  }
  // A full name already fixes the IO version, so a different one is refused rather than overriding
  // it or picking the sibling robot.
  const Expected<RobotProfile> wrong = chooseRobot("ideal-io7", 8);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.message(), "ideal-io7 is a robot for --io 7, not --io 8");
}

TEST_F(ChooseRobot, AnythingElseIsAProfileFile) {
  // Just the busy-wait figure changes. The text keeps io 8 from ideal-io8, and the same file is
  // used again below to show that a file's own IO version also refuses a request for 7.
  const std::string path = file("slow.robot", withLine("processor.busy_round_ns", "4.8"));
  const Expected<RobotProfile> r = chooseRobot(path, std::nullopt);
  ASSERT_TRUE(r) << r.message();
  EXPECT_EQ(r->busy_round_ns, 4.8);
  EXPECT_EQ(r->io_version, 8);
  const Expected<RobotProfile> io7 = chooseRobot(path, 7);
  ASSERT_FALSE(io7);
  EXPECT_EQ(io7.message(), path + " is a robot for --io 8, not --io 7");

  // A file's faults name the file and the line.
  const std::string broken = file("broken.robot", "base = ideal-io8\nname = b\nbody.step_s = 1\n");
  // The path takes the place that "test" has in the parser cases, so the message leads with file
  // and line; the prefix of two lines and the faulty third give ":3:".
  EXPECT_EQ(chooseRobot(broken, std::nullopt).message(),
            broken + ":3: body.step_s must be a number from 1e-05 to 0.01, not \"1\"");

  // A path with a '/' is always a file, even one named like a built-in.
  EXPECT_EQ(chooseRobot("./ideal", std::nullopt).message(),
            "no built-in robot or profile file ./ideal (built-in: " + builtinProfileList() +
                "; a family name such as ideal takes the --io)");
}

TEST_F(ChooseRobot, WhatIsNoProfileFileIsRefusedWithoutReadingOnForEver) {
  // The directory exists, so existence alone must not be enough for a path to count as a profile
  // file.
  EXPECT_NE(chooseRobot(dir_.string(), std::nullopt)
                .message()
                .find("no built-in robot or "
                      "profile file"),
            std::string::npos);
  // This device opens and reads like a file but never ends, so a reader that waited for its end
  // would hang the test.
  EXPECT_NE(chooseRobot("/dev/zero", std::nullopt)
                .message()
                .find("no built-in robot or "
                      "profile file"),
            std::string::npos);
  // One byte over the limit is the smallest size to be refused. The content is a single long
  // comment, yet the message speaks of the size and not of missing fields.
  const std::string big = file("big.robot", std::string(kMaxProfileFileBytes + 1, '#'));
  EXPECT_EQ(chooseRobot(big, std::nullopt).message(),
            big + " is larger than 1 MiB: not a robot profile");
  const std::string empty = file("empty.robot", "");
  // An empty file is still a profile file: it gets as far as the parser, which misses the name
  // first. Only the beginning is compared, as further missing keys may follow.
  EXPECT_EQ(chooseRobot(empty, std::nullopt).message().rfind(empty + ": missing name", 0), 0u);
}

}  // namespace
}  // namespace sim
