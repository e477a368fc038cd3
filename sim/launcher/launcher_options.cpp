/*
 * Turns the launcher's arguments into a CommandLine, or into an Error with the text to show.
 * Options are declared on a CLI11 app, many with a validator that refuses a malformed value during
 * the parse; pairs, sizes and the signal are kept as text and read again afterwards by the helpers
 * that validated them. What depends on several options together, such as the IO version the robot
 * settles, is decided after the parse, in an order where later checks use earlier results. Checks
 * against the maze's size wait for checkAgainstMaze, and summaryPathOf scans the raw arguments
 * without the parser.
 */
#include "sim/launcher/launcher_options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>

#include "sim/hil/hil_env.h"
#include "sim/launcher/robot_description.h"
#include "sim/run/fault_spec.h"
#include "sim/world/maze_generator.h"
#include "sim/world/robot_choice.h"

namespace sim {

namespace {

constexpr const char* kDescription =
    "Runs the unchanged maze robot program on a simulated robot in a simulated maze, in\n"
    "simulated time. Standard output is exactly the program's; standard error carries the\n"
    "program's, and last one line of the run's figures.";

constexpr const char* kFooter =
    "Robot profiles (--robot; each name stands for the robot of the --io chosen, as in\n"
    "ideal-io8 and ideal-io7, or a profile file; docs/robot-profiles.md gives the format):\n"
    "  ideal      (default) the full devices, timing and physics while the robot moves, but\n"
    "             exact sensors, and whenever both motors have stopped the body settles on\n"
    "             the nearest cell centre and quarter heading, as a cell-level simulator\n"
    "             would: logic faults show, motion scatter does not pile up.\n"
    "  realistic  the full physics: sensor noise, motor lag and asymmetry, wheel scatter.\n"
    "             The program's open-loop turns make a large maze a matter of luck.\n"
    "  doubled-noise  the realistic robot with every noise figure doubled.\n"
    "\n"
    "Coordinates: --start and --goal are true cells, 0-based, x east, y north, (0,0) the\n"
    "south-west cell. --target is what is typed for the program: 1-based, in its own map,\n"
    "which is turned by the start heading and shifted by the map's growth west and south.\n"
    "With neither, a maze file's goal is taken (its G marks, or a classic 16 x 16 or\n"
    "32 x 32 maze's centre 2 x 2): the goal cell the true route from the start reaches\n"
    "first, said on standard error. Otherwise the program's input is passed through.\n"
    "\n"
    "Exit status: the program's own (128 + N after signal N), or 64 usage, 65 malformed\n"
    "maze file, 70 watchdog or internal fault, 74 an output that could not be written\n"
    "(instead of 0), 75 simulated-time cap.\n";

// Succeeds only when the number fills the whole text and fits an int. Empty text, a leading space
// or a plus sign fails and leaves v alone; "12a" also fails, but only after v has become 12, so
// callers must not use v after a false.
bool parseInt(std::string_view s, int& v) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// "X,Y" with two integers and nothing else.
bool parsePair(const std::string& text, int& a, int& b) {
  // The split is at the first comma, so "3,4,5" leaves "4,5" for the second number, which fails on
  // its own comma. The first number may already be stored when the second one fails.
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  return parseInt(std::string_view(text).substr(0, comma), a) &&
         parseInt(std::string_view(text).substr(comma + 1), b);
}

// Reads "16x8" as 16 and 8; the separator is a lower-case x. Zero and negative sides pass here, so
// the range is for the caller to check.
bool parseSize(const std::string& text, int& w, int& h) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  return parseInt(std::string_view(text).substr(0, x), w) &&
         parseInt(std::string_view(text).substr(x + 1), h);
}

// "NAME@SECONDS": a stop signal's short name and a finite time from 0 up.
bool parseSignal(const std::string& text, int& number, double& at) {
  const size_t sep = text.find('@');
  if (sep == std::string::npos) return false;
  const std::optional<int> sig = stopSignalFromName(text.substr(0, sep));
  const char* first = text.data() + sep + 1;
  const char* last = text.data() + text.size();
  double seconds = 0;
  const auto r = std::from_chars(first, last, seconds);
  // The outputs are written only after every test has passed, so a refused text leaves both as
  // they were. An "INT@" with nothing behind it is caught by first == last.
  if (!sig || first == last || r.ec != std::errc() || r.ptr != last) return false;
  // from_chars also reads "inf" and "nan" as numbers. The negated comparison is true for nan as
  // well as for negative times, and isfinite turns infinity away.
  if (!(seconds >= 0) || !std::isfinite(seconds)) return false;
  number = *sig;
  at = seconds;
  return true;
}

// A CLI11 validator accepts by returning an empty string and refuses by returning the complaint.
// The numbers read here are dropped: parseCommandLine parses the same text again later. With
// non_negative false, as for --target, "-2,5" passes; --start and --goal refuse it.
CLI::Validator pairOf(bool non_negative) {
  return CLI::Validator(
      [non_negative](std::string& value) -> std::string {
        int a = 0, b = 0;
        if (!parsePair(value, a, b)) return "must be X,Y with two whole numbers";
        if (non_negative && (a < 0 || b < 0)) return "must not be negative";
        return {};
      },
      "");
}

// A number above 0; infinity only where `unbounded_ok` (a wall-clock wait without end).
CLI::Validator positive(bool unbounded_ok = true) {
  return CLI::Validator(
      [unbounded_ok](std::string& value) -> std::string {
        double v = 0;
        const auto r = std::from_chars(value.data(), value.data() + value.size(), v);
        // Written as !(v > 0) because nan would slip through v <= 0. A value too large for a
        // double, such as 1e999, fails with an error code, while a literal "inf" passes this test
        // and is left to the next one.
        if (r.ec != std::errc() || r.ptr != value.data() + value.size() || !(v > 0)) {
          return "must be a positive number";
        }
        if (!unbounded_ok && !std::isfinite(v)) return "must be a finite number";
        return {};
      },
      "");
}

// Both ends count as valid, so 0 and the limit itself are accepted. The negated comparisons also
// refuse nan. The message shows the limit rounded to a whole number, so a fractional limit would
// be reported inexactly.
CLI::Validator secondsUpTo(double most) {
  return CLI::Validator(
      [most](std::string& value) -> std::string {
        double v = 0;
        const auto r = std::from_chars(value.data(), value.data() + value.size(), v);
        if (r.ec != std::errc() || r.ptr != value.data() + value.size() || !(v >= 0) ||
            !(v <= most)) {
          return "must be a number of seconds from 0 to " + std::to_string(std::lround(most));
        }
        return {};
      },
      "");
}

std::string cellText(Cell c) {
  return std::to_string(c.x) + "," + std::to_string(c.y);
}

}  // namespace

Expected<CommandLine> parseCommandLine(int argc, const char* const* argv) {
  CommandLine result;
  // A reference into result: the parse writes straight into these fields, and the --fault
  // validator captures it. The local strings bound to options below are written the same way, so
  // they all have to live until app.parse returns.
  LaunchOptions& o = result.options;
  CLI::App app(kDescription, "maze-sim");
  app.footer(kFooter);

  // For generate, start, target and goal, empty text means the option was not given and the
  // field's default stands. The other three start with real defaults, which are read after the
  // parse just like a typed value.
  std::string generate, start, target, goal, heading = "N", robot = "ideal", drive = "specified";
  // The empty validator description keeps CLI11 from adding its own wording to the option's type
  // in the help; the test for an existing file still runs.
  auto* maze_opt = app.add_option("--maze", o.maze_path,
                                  "maze file: contest text drawing, 256/1024-byte binary or .num "
                                  "(default: the built-in maze)")
                       ->type_name("FILE")
                       ->check(CLI::ExistingFile.description(""));
  const std::string generated_sides = "1 to " + std::to_string(kMaxGeneratedSide);
  auto* gen_opt =
      app.add_option("--generate", generate,
                     "generate a maze of W x H cells (" + generated_sides + " each) from --seed")
          ->type_name("WxH")
          ->check(CLI::Validator(
              [generated_sides](std::string& v) -> std::string {
                int w = 0, h = 0;
                if (!parseSize(v, w, h)) return "must be WxH, two whole numbers";
                if (w < 1 || w > kMaxGeneratedSide || h < 1 || h > kMaxGeneratedSide) {
                  return "sides must be " + generated_sides;
                }
                return {};
              },
              ""));
  // With the two exclusive, the assignments to maze_source after the parse never compete. When
  // neither is given, maze_source keeps the default from LaunchOptions.
  maze_opt->excludes(gen_opt);
  app.add_option("--seed", o.run.seed, "seed of every noise source and of --generate (default 1)")
      ->type_name("N")
      ->check(CLI::Validator(
          [](std::string& v) -> std::string {
            // Parsing as an unsigned 64-bit number makes 18446744073709551615 the largest seed
            // accepted; "-1" is refused because from_chars takes no minus sign for an unsigned
            // type.
            uint64_t n = 0;
            const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
            if (r.ec != std::errc() || r.ptr != v.data() + v.size()) {
              return "must be a whole number from 0 up";
            }
            return {};
          },
          ""));
  app.add_option("--start", start, "the robot's true start cell (default 0,0)")
      ->type_name("X,Y")
      ->check(pairOf(true));
  app.add_option("--heading", heading, "the way the robot faces at the start (default N)")
      ->type_name("N|E|S|W")
      ->check(CLI::IsMember({"N", "E", "S", "W"}).description(""));
  // The option's handle is kept because the stored number cannot tell a typed 8 from the default
  // 8; count() can, and choosing the robot depends on that difference.
  auto* io_opt =
      app.add_option("--io", o.run.io_version,
                     "IO version: 8 direct-wired (default, or the --robot file's), 7 IO board")
          ->type_name("7|8")
          ->check(CLI::IsMember({7, 8}).description(""));
  auto* target_opt = app.add_option("--target", target,
                                    "what to type for the program: its 1-based map coordinates")
                         ->type_name("X,Y")
                         ->check(pairOf(false));
  auto* goal_opt =
      app.add_option("--goal", goal,
                     "a true cell to reach; converted into the program's map coordinates")
          ->type_name("X,Y")
          ->check(pairOf(true));
  target_opt->excludes(goal_opt);
  auto* no_goal_opt = app.add_flag("--no-goal", o.no_goal,
                                   "take no goal from the maze file: the program asks for its "
                                   "target on standard input (passed through)");
  // Together with the exclusion above, this makes --target, --goal and --no-goal exclude each
  // other pairwise, so at most one of them is given in an accepted command line.
  no_goal_opt->excludes(goal_opt)->excludes(target_opt);
  app.add_option("--robot", robot,
                 "robot profile: ideal (default), realistic, doubled-noise, a full name such as "
                 "ideal-io7, or a profile file")
      ->type_name("NAME|FILE");
  app.add_option("--start-delay", o.run.start_delay_s,
                 "start the program this many simulated seconds after the robot is switched on "
                 "(default 0)")
      ->type_name("S")
      ->check(secondsUpTo(kLongestStartDelaySeconds));
  auto* hdt_opt =
      app.add_option("--hdt", o.hdt_path,
                     "use this hardware description file instead of the simulated robot's")
          ->type_name("FILE")
          ->check(CLI::ExistingFile.description(""));
  // The corrected drive is switched on by a line in the simulated robot's own description, which
  // --hdt replaces, so the two cannot be combined. The exclusion looks at whether --drive was
  // given, not at its value: even "--drive specified" is refused beside --hdt.
  app.add_option("--drive", drive,
                 "the program's drive: specified (default) as written, or corrected, switched "
                 "on by a MOTION line in the simulated robot's description file")
      ->type_name("specified|corrected")
      ->check(CLI::IsMember({"specified", "corrected"}).description(""))
      ->excludes(hdt_opt);
  app.add_flag("--print-hdt", result.print_description,
               "print the simulated robot's hardware description file (the file of "
               "descriptions/ its --robot profile names, with --drive's MOTION line) and run "
               "nothing");
  app.add_option("--trace", o.run.trace_path,
                 "write a CSV trace: poses, commands, readings and counts every 10 ms, and the "
                 "run's events (docs/trace.md); a FILE ending in .gz is compressed")
      ->type_name("FILE");
  app.add_option("--trace-every", o.run.trace_every_ms,
                 "write the trace's samples every MS milliseconds, a multiple of 10 (default "
                 "10); events are written whenever they happen")
      ->type_name("MS")
      ->check(CLI::Validator(
          [](std::string& v) -> std::string {
            int ms = 0;
            // 20 passes, 15 fails on the remainder, and 0 or a negative number fails the lower
            // bound. The upper bound is one hour in milliseconds.
            if (!parseInt(v, ms) || ms < 10 || ms % 10 != 0 || ms > 3'600'000) {
              return "must be a multiple of 10 from 10 to 3600000";
            }
            return {};
          },
          ""));
  app.add_option("--html", o.html_path,
                 "write a replay page: one offline HTML file that plays the run back, with "
                 "the maze, both poses, the program's map, the move, and plots of the "
                 "readings and motor commands")
      ->type_name("FILE");
  app.add_option("--svg", o.svg_path, "write a picture of the maze, the walls found and the paths")
      ->type_name("FILE");
  app.add_option("--summary", o.summary_path, "write the run's figures as JSON")->type_name("FILE");
  app.add_option("--paced", o.run.paced_factor,
                 "run simulated time FACTOR times as fast as wall time")
      ->type_name("FACTOR")
      ->check(positive(false));
  auto* cap_opt = app.add_option("--max-sim-seconds", o.run.max_sim_seconds,
                                 "end the run after this much simulated time (default " +
                                     std::to_string(std::lround(kDefaultMaxSimSeconds)) + ", or " +
                                     std::to_string(std::lround(kCapSecondsPerCell)) +
                                     " a cell in a larger maze)")
                      ->type_name("S")
                      ->check(positive(false));
  app.add_option("--watchdog-seconds", o.watchdog_seconds,
                 "end the run when simulated time stands still this long in wall time (default 10)")
      ->type_name("S")
      ->check(positive());
  app.add_option("--prompt-seconds", o.prompt_seconds,
                 "close the program's input when it has waited this long in wall time at its "
                 "prompt for a target it accepts (default " +
                     std::to_string(std::lround(kDefaultPromptSeconds)) + ")")
      ->type_name("S")
      ->check(positive());

  // The check is the one reading of each spec: it keeps the fault it read, in order.
  std::vector<std::string> fault_specs;
  app.add_option("--fault", fault_specs,
                 "inject a fault (repeatable): tof-fail:SENSOR, tof-timeout:P, noise:SD, "
                 "i2c-dead:ADDR, wheel-stall:WHEEL, wheel-slip:WHEEL:F, board:refuse, "
                 "board:silent, board:garbage:P (each with an optional @T, simulated s), "
                 "board:gone@T1-T2; SENSOR front|left|right|back, ADDR 0x20|0x21|0x27, "
                 "WHEEL left|right, P a probability, F a fraction; the tof and i2c faults "
                 "need --io 8, the board faults --io 7")
      ->type_name("SPEC")
      ->take_all()
      ->check(CLI::Validator(
          [&o](std::string& spec) {
            // A fault is stored only when its spec reads, and the first bad spec ends the parse,
            // so after a successful parse faults[i] belongs to fault_specs[i]. The error messages
            // further down use that shared index to quote the user's own text.
            Expected<Fault> fault = parseFault(spec);
            if (!fault) return fault.message();
            o.run.faults.push_back(*fault);
            return std::string();
          },
          "SPEC"));

  std::string signal;
  app.add_option("--signal", signal,
                 "raise signal NAME (INT, TERM or HUP) in the program when simulated time "
                 "reaches SECONDS")
      ->type_name("NAME@SECONDS")
      ->check(CLI::Validator(
          [](std::string& v) -> std::string {
            int number = 0;
            double at = 0;
            if (!parseSignal(v, number, at)) {
              return "must be INT, TERM or HUP, then @ and a time in seconds from 0 up";
            }
            return {};
          },
          ""));

  // The robot binary on the emulated kernel devices.
  auto* binary_opt =
      app.add_option("--robot-binary", o.robot_binary,
                     "run this executable, built for the robot (build/bin/maze, robot-check), "
                     "on emulated kernel devices over the same simulated robot, in real time "
                     "(docs/robot-binary.md)")
          ->type_name("FILE")
          ->check(CLI::ExistingFile.description(""));
  // A vector option in CLI11 would otherwise go on taking the arguments that follow it. Limited to
  // one value each, the option has to be repeated for each argument, and their order is kept.
  app.add_option("--robot-arg", o.robot_args,
                 "an argument for the --robot-binary (repeatable; --robot-arg=--spin for one "
                 "that starts with a dash)")
      ->type_name("ARG")
      ->allow_extra_args(false)
      ->needs(binary_opt);
  app.add_option("--robot-library", o.robot_library,
                 "the emulated devices' library for the --robot-binary, built for its "
                 "architecture (default: libmaze-hil.so beside maze-sim)")
      ->type_name("FILE")
      ->check(CLI::ExistingFile.description(""))
      ->needs(binary_opt);
  app.add_option("--line-record", o.line_record_path,
                 "write every claim and level change of the emulated GPIO chip's lines, with "
                 "its time (docs/robot-binary.md)")
      ->type_name("FILE")
      ->needs(binary_opt);
  std::string miswire_words;
  // The list is built from the table itself, so the help and the refusal message follow any word
  // added there. The validator takes its own copy of the text.
  for (const hil::MiswireWord& w : hil::kMiswiringWords) {
    miswire_words += (miswire_words.empty() ? "" : ", ") + std::string(w.word);
  }
  app.add_option("--miswire", o.miswiring,
                 "wire the emulated robot wrongly on purpose (repeatable): " + miswire_words)
      ->type_name("MISTAKE")
      ->allow_extra_args(false)
      ->check(CLI::Validator(
          [miswire_words](std::string& v) -> std::string {
            if (!hil::miswireFromWord(v)) return "must be one of " + miswire_words;
            return {};
          },
          ""))
      ->needs(binary_opt);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    result.help = app.help();
    // This return skips everything below: no robot has been chosen and the text values are unread.
    // A caller has to look at the help text before using the options.
    return result;
  } catch (const CLI::ParseError& e) {
    return Error{e.what()};
  }

  // Counting occurrences records that a cap was typed even when its value equals the default,
  // which matters because the default can differ with the size of the maze.
  o.max_sim_seconds_given = cap_opt->count() > 0;
  if (!o.maze_path.empty()) o.maze_source = MazeSource::File;
  if (!generate.empty()) {
    o.maze_source = MazeSource::Generated;
    // The result can be ignored because the option's validator has already accepted this same text
    // with the same function. The same holds for the pairs and the signal read below, so a
    // validator and its later reading must be changed together.
    parseSize(generate, o.generate_width, o.generate_height);
  }
  if (!start.empty()) parsePair(start, o.run.start.x, o.run.start.y);
  // The dereference relies on the IsMember check having let through only N, E, S or W, and on the
  // default being one of these.
  o.run.heading = *sideFromLetter(heading);
  // The robot decides the IO version unless --io names one, which must then be its own.
  Expected<RobotProfile> chosen =
      chooseRobot(robot, io_opt->count() > 0 ? std::optional<int>(o.run.io_version) : std::nullopt);
  if (chosen) {
    // A failure of the description file is folded into chosen, so it leaves through the same
    // return, with the same prefix, as a robot that could not be chosen.
    if (const Expected<void> file = checkDescriptionFile(*chosen); !file) chosen = file.error();
  }
  if (!chosen) return Error{"--robot: " + chosen.message()};
  o.run.robot = std::move(*chosen);
  // From here on the version is the robot's own, and the fault check at the end needs it that way.
  // With ideal-io7 and no --io, a tof fault is compared with 7 and refused, not with the option's
  // default of 8.
  o.run.io_version = o.run.robot.io_version;
  o.corrected_drive = drive == "corrected";
  if (!target.empty()) {
    TypedTarget t;
    parsePair(target, t.x, t.y);
    o.target = t;
  }
  if (!signal.empty()) parseSignal(signal, o.run.signal_number, o.run.signal_at_seconds);
  if (!goal.empty()) {
    Cell g;
    parsePair(goal, g.x, g.y);
    o.goal = g;
  }
  if (!o.robot_binary.empty()) {
    // Its time is the wall clock's: it can be neither sped up nor started late.
    if (o.run.paced_factor > 0) return Error{"--paced: the --robot-binary runs in real time"};
    // An explicit delay of 0 is still accepted, as it asks for no delay.
    if (o.run.start_delay_s > 0) {
      return Error{"--start-delay: the --robot-binary starts with its robot"};
    }
    // Only the board's disappearance is refused here; other board faults go on to the version
    // check below.
    for (size_t i = 0; i < o.run.faults.size(); ++i) {
      if (o.run.faults[i].kind == FaultKind::BoardGone) {
        return Error{"--fault " + fault_specs[i] +
                     ": the --robot-binary's board on its pseudo-terminal cannot be unplugged"};
      }
    }
  }
  for (size_t i = 0; i < o.run.faults.size(); ++i) {
    // A result of 0 stands for a fault with no demand on the IO version. The first fault that does
    // not fit ends the parsing, so one message is given even when several are wrong.
    const int needs = faultIoVersion(o.run.faults[i].kind);
    if (needs != 0 && needs != o.run.io_version) {
      return Error{"--fault " + fault_specs[i] + " needs --io " + std::to_string(needs)};
    }
  }
  return result;
}

// Kept apart from the parsing because the bounds are known only once the maze has been loaded or
// generated. The start is tested first, and the goal only when one is set. A --target is not
// tested, since its coordinates belong to the program's map and not to the true maze. An empty
// result means both cells fit.
Expected<void> checkAgainstMaze(const LaunchOptions& o, const Maze& maze) {
  const std::string size = std::to_string(maze.width()) + " x " + std::to_string(maze.height());
  if (!maze.contains(o.run.start)) {
    return Error{"--start " + cellText(o.run.start) + " lies outside the " + size + " maze"};
  }
  if (o.goal && !maze.contains(*o.goal)) {
    return Error{"--goal " + cellText(*o.goal) + " lies outside the " + size + " maze"};
  }
  return {};
}

// Finds the summary path without the parser, so it has an answer even for a command line that
// parseCommandLine refuses. The first occurrence wins, in either spelling. A "--summary" in last
// place has no value and is passed over, and an empty result means no path was found.
std::string summaryPathOf(int argc, const char* const* argv) {
  const std::string flag = "--summary";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == flag && i + 1 < argc) return argv[i + 1];
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test. For "--summary=out.json" the flag has 9 characters, so the path begins at index
    // 10, just past the equals sign.
    if (arg.rfind(flag + "=", 0) == 0) return arg.substr(flag.size() + 1);
  }
  return {};
}

}  // namespace sim
