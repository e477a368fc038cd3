/*
 * Turns the command line into options and runs the check's stages in a fixed order, all adding to
 * one table. What checkBackEnd() returns steers the rest: the IO version decides whether the
 * direct-wired parts are looked at, and `reachable` whether anything is read or driven. Without a
 * reachable robot the later stages leave skip rows, so the table still accounts for what was
 * asked.
 */
#include "tools/robot_check/robot_check.h"

#include <charconv>

#include "robot/robot.h"
#include "tools/robot_check/calibration.h"
#include "tools/robot_check/checks.h"
#include "tools/robot_check/motion.h"

namespace robot_check {

namespace {

// A silent board costs a second a probe try and half a second a reply read: a few of each
// are enough to tell a board that answers from one that does not.
constexpr int kProbeTries = 5;
constexpr int kReplyReads = 20;
// The --cell message in parseOptions() spells out this limit, so the two change together.
constexpr int kLargestPitchMm = 2000;

}  // namespace

std::string usage() {
  return "usage: robot-check [--spin] [--calibrate [--cell MM]]\n"
         "Checks the robot's parts as the control program finds them and prints a table of\n"
         "what it found, with the fix for what is missing.\n"
         "  --spin       also runs each motor briefly forwards and backwards (the wheels must\n"
         "               be free to turn; best facing a wall 10 to 40 cm away)\n"
         "  --calibrate  also measures the robot's figures against the program's fixed numbers\n"
         "               (the robot centred in a dead end, facing its closed end)\n"
         "  --cell MM    the maze's distance between cell centres, for --calibrate\n"
         "Exit status: 0 when nothing failed, 1 when something did, 64 for a wrong command.\n";
}

ParsedOptions parseOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  CheckOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      parsed.help = true;
      return parsed;
    }
    if (a == "--spin") {
      options.spin = true;
    } else if (a == "--calibrate") {
      options.calibrate = true;
    } else if (a == "--cell") {
      int pitch = 0;
      // The next argument is taken as the value whatever it is, so "--cell --calibrate" is refused
      // with '--calibrate' as the bad value.
      const std::string value = i + 1 < args.size() ? args[++i] : "";
      // The end has to be reached as well: "360mm" parses as 360 but stops at the first m and is
      // refused.
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), pitch);
      if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
          pitch <= 0 || pitch > kLargestPitchMm) {
        parsed.error =
            "--cell wants the cell pitch in whole millimetres, 1 to 2000, not '" + value + "'";
        return parsed;
      }
      options.cell_pitch_mm = pitch;
    } else {
      parsed.error = "unknown option '" + a + "'";
      return parsed;
    }
  }
  // Tested after the loop so that --cell may stand before --calibrate.
  if (options.cell_pitch_mm && !options.calibrate) {
    parsed.error = "--cell goes with --calibrate";
    return parsed;
  }
  parsed.options = options;
  return parsed;
}

CheckTable runRobotCheck(const CheckOptions& options) {
  SAFEInit();
  // Both limits must be set before checkBackEnd(), or a silent board is waited for at the robot
  // layer's own settings.
  SERProbeTries = kProbeTries;
  BOARDReplyReads = kReplyReads;
  CheckTable table;
  checkDescriptionFile(table);
  const BackEnd back_end = checkBackEnd(table);
  // This comes before the `reachable` test, so a bus that did not open still gets a row for each
  // part.
  if (back_end.io_version == 8) checkDirectWired(table);
  if (!back_end.reachable) {
    table.section("readings");
    table.skip("readings", "no robot to read from");
    if (options.spin) table.skip("spin", "no robot to drive");
    if (options.calibrate) table.skip("calibration", "no robot to drive");
    return table;
  }
  // Made only now because the constructor starts the drive controller; its destructor stops the
  // motors on leaving.
  Motion motion;
  checkReadings(table, back_end, motion);
  if (options.spin) checkSpin(table, back_end, motion);
  if (options.calibrate) {
    // Read once, so that measurement and report work from the same figures.
    const DescriptionFigures file{ticks_l.load(), ticks_r.load(), wheel_dist.load()};
    reportCalibration(measureCalibration(motion, file), file, options.cell_pitch_mm, table);
  }
  motion.stop();
  return table;
}

}  // namespace robot_check
