/*
 * Carries one parsed command line through to an exit status. The maze is chosen first, because the
 * start, the goal and the output checks are settled before anything is launched; then a kit
 * directory is filled, the program runs as a session, and its outcome becomes a summary, a picture
 * and a replay page. The run configuration, the status map and the trace tie these steps together:
 * the first two must exist before the session starts, and the drawings read the trace after it
 * ends. Early or late, every ending passes through finish, which settles the exit status.
 */
#include "sim/launcher/launcher_run.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

#include "sim/hil/hil_env.h"
#include "sim/launcher/kit_directory.h"
#include "sim/launcher/maze_named_goal.h"
#include "sim/launcher/robot_binary.h"
#include "sim/launcher/robot_description.h"
#include "sim/launcher/run_outcome.h"
#include "sim/report/program_report.h"
#include "sim/report/replay_page.h"
#include "sim/report/report_walls.h"
#include "sim/report/run_caption.h"
#include "sim/report/run_picture.h"
#include "sim/report/run_summary.h"
#include "sim/report/run_verdict.h"
#include "sim/run/run_status.h"
#include "sim/run/sim_config.h"
#include "sim/world/builtin_maze.h"
#include "sim/world/flood_fill.h"
#include "sim/world/maze_files.h"
#include "sim/world/maze_generator.h"

namespace sim {

namespace {

// Loops because write may take only part of the text: if 40 of 100 bytes go out, the next call
// starts at byte 40. A result of zero or less drops the rest silently, so a closed error stream
// cannot hold up the ending of a run.
void say(const SessionIo& io, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(io.err_fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// The last steps of every run, also of one cut short: the summary file, then the status line.
// An output that could not be written turns a clean end into kExitOutputLost.
int finish(RunSummary summary, bool output_lost, const std::string& summary_path,
           const SessionIo& io) {
  // Only a zero status is replaced, so a run that already failed keeps its own, more telling
  // status.
  auto lost = [&summary] {
    if (summary.exit_status == 0) summary.exit_status = kExitOutputLost;
  };
  // Applied before the summary is written, so that the file carries the changed status too.
  if (output_lost) lost();
  if (!summary_path.empty()) {
    if (const Expected<void> written = writeSummaryFile(summary, summary_path); !written) {
      say(io, "maze-sim: " + written.message() + "\n");
      lost();
    }
  }
  // Comes after the summary file, because a failed write there can still change the status this
  // line reports.
  say(io, summaryStatusLine(summary));
  return summary.exit_status;
}

// An output named on the command line that cannot be written, found before the run: the
// trace is opened (the simulated robot opens it again), the summary's and the picture's
// folders must exist.
Expected<void> checkOutputs(const LaunchOptions& o) {
  // Append mode creates a missing file but leaves an existing one's contents alone. The temporary
  // stream closes again at once.
  if (!o.run.trace_path.empty() && !std::ofstream(o.run.trace_path, std::ios::app)) {
    return Error{"cannot write the trace " + o.run.trace_path + ": " + std::strerror(errno)};
  }
  for (const auto& [what, path] : {std::pair{"summary", o.summary_path},
                                   {"picture", o.svg_path},
                                   {"replay page", o.html_path}}) {
    if (path.empty()) continue;
    // A bare name such as "run.svg" has an empty parent, meaning the current folder, and passes;
    // "out/run.svg" needs "out" to exist. With the error code overload, a folder that cannot be
    // examined counts as missing instead of throwing.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
      return Error{std::string("cannot write the ") + what + " " + path + ": no folder " +
                   folder.string()};
    }
  }
  return {};
}

// An empty path stays empty, since callers read that as "not asked for". If the path cannot be
// resolved, it is returned as given.
std::string absolute(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const auto abs = std::filesystem::absolute(path, ec);
  return ec ? path : abs.string();
}

// Why a run ended without a session outcome. The message is both printed and stored in the
// summary; the tag and the status together decide the summary's result.
struct EarlyEnd {
  int status;
  std::string tag;
  std::string message;
};

// Fills a summary from the options alone, as no session has moved the robot: the final cell is the
// start, and the goal is the one from the command line, not one named by the maze.
// `cells_reachable` is 0 when the run ends before the flood fill.
int finishEarly(const LaunchOptions& o, const EarlyEnd& end, double wall_seconds,
                int cells_reachable, const SessionIo& io) {
  say(io, "maze-sim: " + end.message + "\n");
  RunSummary s;
  s.seed = o.run.seed;
  s.io = o.run.io_version;
  s.cells_reachable = cells_reachable;
  s.wall_seconds = wall_seconds;
  s.exit_status = end.status;
  s.final_cell = o.run.start;
  s.target_cell = o.goal;
  s.goal = o.goal;
  s.aborted = end.message;
  s.abort_tag = end.tag;
  s.result = runResult(RunFacts{end.tag, end.status});
  return finish(s, false, o.summary_path, io);
}

// The maze the options name. A file's message names the file and, in a drawing, the line
// and column of the first fault.
Expected<Maze> chooseMaze(const LaunchOptions& o, MazeFileFormat& format) {
  // Only a file sets `format`; the other sources leave the caller's value. The generator takes the
  // run's own seed, so the seed in the summary also identifies the maze.
  switch (o.maze_source) {
    case MazeSource::BuiltIn:
      return builtinMaze();
    case MazeSource::Generated:
      return generateMaze(o.generate_width, o.generate_height, o.run.seed);
    case MazeSource::File:
      break;
  }
  Expected<Maze> maze = readMazeFile(o.maze_path, &format);
  if (!maze) return Error{"malformed maze file " + maze.message()};
  return maze;
}

// Each step runs only if the one before succeeded, and the first failure is returned. `config`
// must be complete by now: what is changed in it afterwards does not reach the written file.
Expected<void> prepareKit(const KitDirectory& kit, const std::string& hdt_path,
                          bool corrected_drive, const RunConfig& config) {
  Expected<void> done = hdt_path.empty()
                            ? kit.writeDescription(robotDescription(config.robot, corrected_drive))
                            : kit.copyDescription(hdt_path);
  if (done) done = kit.writeUsbSearch(usbSearchLine(config.io_board_name, config.io_board_path));
  if (done) done = writeRunConfig(config, kit.configPath());
  return done;
}

// How the caption names the maze.
std::string mazeName(const LaunchOptions& o, const Maze& maze) {
  const std::string size = std::to_string(maze.width()) + " x " + std::to_string(maze.height());
  switch (o.maze_source) {
    case MazeSource::BuiltIn:
      return "the built-in " + size + " maze";
    case MazeSource::Generated:
      return "a generated " + size + " maze";
    case MazeSource::File:
      break;
  }
  // Only the last part of the path: "mazes/a.txt" gives "a.txt".
  return std::filesystem::path(o.maze_path).filename().string();
}

// What a trace cannot hold of a program whose state is not visible (the robot binary's):
// its odometry is left out, and the walls and cells it believed in come from its own report
// (none without a complete wall drawing and a map frame).
void seeThroughReport(TracedRun& traced, const SessionOutcome& outcome) {
  // Cleared before the early returns below, so a missing frame or an incomplete drawing leaves
  // these empty instead of showing what the trace held.
  traced.odometry.clear();
  traced.recorded_walls.clear();
  traced.program_cells.clear();
  if (!outcome.frame) return;
  const ProgramReport report = parseProgramReport(outcome.output);
  if (!report.has_walls || !report.walls.complete) return;
  traced.recorded_walls = recordedWallsInTrueFrame(report.walls, *outcome.frame);
  // Takes in the whole map, not just the visited cells: a 16 by 16 map adds 256 cells, each turned
  // from the program's frame into the maze's.
  for (int x = 0; x < outcome.frame->mapWidth(); ++x) {
    for (int y = 0; y < outcome.frame->mapHeight(); ++y) {
      traced.program_cells.push_back(outcome.frame->toTrue({x, y}));
    }
  }
}

// False when the picture could not be written. `program_unseen`: the outcome of a program
// the trace cannot see into.
bool writePicture(const RunConfig& config, const std::string& maze_name,
                  const std::string& svg_path, const RunSummary& summary,
                  const SessionOutcome* program_unseen, const SessionIo& io) {
  // `summary` must already hold its target cell and result, as the goal mark and the caption come
  // from it. The trace path must not be empty; runMazeSim sees to that whenever a picture is asked
  // for.
  RunPicture picture;
  picture.maze = config.maze;
  picture.cell_pitch_mm = config.robot.params.cell_pitch_mm;
  picture.start = config.start;
  picture.goal = summary.target_cell;
  picture.caption = runCaption(maze_name, config, summary);
  picture.traced = readTracedRun(config.trace_path, config.heading);
  if (program_unseen != nullptr) seeThroughReport(picture.traced, *program_unseen);
  if (const Expected<void> written = writeRunPicture(picture, svg_path); !written) {
    say(io, "maze-sim: " + written.message() + "\n");
    return false;
  }
  return true;
}

// False when the replay page could not be written.
bool writeReplay(const RunConfig& config, const std::string& maze_name,
                 const std::string& html_path, const RunSummary& summary, const SessionIo& io) {
  ReplayRun replay;
  replay.maze = config.maze;
  replay.cell_pitch_mm = config.robot.params.cell_pitch_mm;
  replay.start = config.start;
  replay.heading = config.heading;
  replay.goal = summary.target_cell;
  replay.caption = runCaption(maze_name, config, summary);
  // Passes the trace's path, not its contents, so the trace file must still be there when the page
  // is written.
  replay.trace_path = config.trace_path;
  if (const Expected<void> written = writeReplayPage(replay, html_path); !written) {
    say(io, "maze-sim: " + written.message() + "\n");
    return false;
  }
  return true;
}

}  // namespace

int finishUsageError(const std::string& message, const std::string& summary_path,
                     const SessionIo& io) {
  // The command line did not parse, so default options stand in, with only the summary path filled
  // in.
  LaunchOptions defaults;
  defaults.summary_path = summary_path;
  return finishEarly(defaults, EarlyEnd{kExitUsage, "usage", message}, 0, 0, io);
}

int runMazeSim(const LaunchOptions& o, const std::string& program_path, const SessionIo& io) {
  // A steady clock, so setting the system time during a run does not distort the wall time.
  const auto started = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  };

  MazeFileFormat format = MazeFileFormat::Text;
  Expected<Maze> chosen = chooseMaze(o, format);
  if (!chosen) {
    // A bad file has a status of its own; a maze that could not be generated is blamed on the
    // options.
    const bool from_file = o.maze_source == MazeSource::File;
    return finishEarly(o,
                       EarlyEnd{from_file ? kExitMalformedMaze : kExitUsage,
                                from_file ? "malformed_maze" : "usage", chosen.message()},
                       elapsed(), 0, io);
  }
  const Maze& maze = *chosen;
  // Must precede the flood fill below, which begins at the start cell.
  if (const Expected<void> fits = checkAgainstMaze(o, maze); !fits) {
    return finishEarly(o, EarlyEnd{kExitUsage, "usage", fits.message()}, elapsed(), 0, io);
  }
  if (const Expected<void> writable = checkOutputs(o); !writable) {
    return finishEarly(o, EarlyEnd{kExitOutputLost, "output_lost", writable.message()}, elapsed(),
                       0, io);
  }
  // A goal or target on the command line, or `no_goal`, takes precedence over a goal named in the
  // maze file.
  std::optional<Cell> goal = o.goal;
  if (!goal && !o.target && !o.no_goal && o.maze_source == MazeSource::File) {
    const NamedGoalChoice named =
        goalNamedByMaze(maze, format == MazeFileFormat::Text, o.run.start);
    say(io, named.said);
    goal = named.goal;
  }
  // Counted before the kit is made, so the faults from here on can report it.
  const int reachable = static_cast<int>(FloodFill(maze, o.run.start).cells().size());
  auto internalFault = [&](const std::string& message) {
    return finishEarly(o, EarlyEnd{kExitInternal, "internal_fault", message}, elapsed(), reachable,
                       io);
  };

  Expected<KitDirectory> kit = KitDirectory::create();
  if (!kit) return internalFault(kit.message());

  // A copy to complete; `o` stays as given for the early endings.
  RunConfig config = o.run;
  config.maze = maze;
  if (!o.max_sim_seconds_given) config.max_sim_seconds = defaultMaxSimSeconds(maze);
  // The picture and the replay page are drawn from the trace, so a run with either keeps one.
  config.trace_path = !o.run.trace_path.empty()                     ? absolute(o.run.trace_path)
                      : !o.svg_path.empty() || !o.html_path.empty() ? kit->scratchTracePath()
                                                                    : std::string();
  const bool robot_binary = !o.robot_binary.empty();
  config.io_board_name = kSimBoardName;
  // The robot binary opens a real terminal: the emulated board's, linked into the kit.
  config.io_board_path = robot_binary ? kit->root() + "/" + kRobotBinaryBoardLink : kSimBoardPath;
  if (const Expected<void> ready = prepareKit(*kit, o.hdt_path, o.corrected_drive, config);
      !ready) {
    return internalFault(ready.message());
  }

  // Created before the child starts, because the child is told its path through the environment.
  // `status` refers into this map, which must therefore outlive the session and the summary.
  Expected<RunStatusMap> status_map = RunStatusMap::create(kit->statusPath(), config.start);
  if (!status_map) return internalFault(status_map.message());
  RunStatus& status = status_map->status();

  SessionOptions session;
  std::vector<std::pair<std::string, std::string>> env = {{"ROBOT_KIT_DIR", kit->root()},
                                                          {kConfigEnvVar, kit->configPath()},
                                                          {kStatusEnvVar, kit->statusPath()}};
  if (robot_binary) {
    if (!o.line_record_path.empty()) {
      env.emplace_back(hil::kLineRecordEnvVar, absolute(o.line_record_path));
    }
    if (!o.miswiring.empty()) {
      std::string words;
      // Joins the names with commas and no leading one: "a" and "b" become "a,b".
      for (const std::string& w : o.miswiring) words += (words.empty() ? "" : ",") + w;
      env.emplace_back(hil::kMiswiringEnvVar, words);
    }
    Expected<ChildSpec> child =
        robotBinaryChild(o.robot_binary, o.robot_library, o.robot_args, std::move(env));
    // A usage error, not an internal fault, since the binary, its library and its arguments all
    // come from the options.
    if (!child) {
      return finishEarly(o, EarlyEnd{kExitUsage, "usage", child.message()}, elapsed(), reachable,
                         io);
    }
    session.child = std::move(*child);
    session.real_time = true;
  } else {
    session.child.program = program_path;
    session.child.env = std::move(env);
  }
  // A target wins over a goal cell, whether given or named by the maze; with neither, the input is
  // passed through.
  session.input = o.target ? InputMode::Target : goal ? InputMode::Goal : InputMode::PassThrough;
  if (o.target) session.target = *o.target;
  if (goal) session.goal = *goal;
  session.start = config.start;
  session.heading = config.heading;
  session.watchdog_seconds = o.watchdog_seconds;
  session.prompt_seconds = o.prompt_seconds;
  session.max_sim_seconds = config.max_sim_seconds;

  const SessionOutcome outcome = runProgramSession(session, status, io);
  // The abort code is read only after the session has returned.
  const int exit_status = exitStatusFor(outcome, static_cast<AbortCode>(status.abort_code.load()));
  RunSummary summary = summarize(outcome, status, exit_status);
  summary.seed = config.seed;
  summary.io = config.io_version;
  summary.cells_reachable = reachable;
  // Without a goal cell, both fields stay as summarize left them. They must be set before the
  // result below, which depends on whether the target was reached.
  if (goal) summary.target_cell = *goal, summary.target_reached = summary.final_cell == *goal;
  summary.goal = goal;
  summary.result =
      runResult(RunFacts{summary.abort_tag, summary.exit_status, summary.collisions,
                         checkReportWalls(maze, config.start, config.heading, outcome.output).ok,
                         summary.target_reached});

  bool output_lost = outcome.output_lost || outcome.error_lost || status.trace_lost.load() != 0;
  // Taken before the drawings, so the time spent on them is not counted.
  summary.wall_seconds = elapsed();
  // The outcome is passed only for the robot binary, whose beliefs the trace cannot show. A failed
  // picture does not stop the replay page from being tried.
  if (!o.svg_path.empty() && !writePicture(config, mazeName(o, maze), o.svg_path, summary,
                                           robot_binary ? &outcome : nullptr, io)) {
    output_lost = true;
  }
  if (!o.html_path.empty() && !writeReplay(config, mazeName(o, maze), o.html_path, summary, io)) {
    output_lost = true;
  }
  return finish(summary, output_lost, o.summary_path, io);
}

}  // namespace sim
