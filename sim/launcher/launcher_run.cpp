#include "sim/launcher/launcher_run.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "sim/launcher/kit_directory.h"
#include "sim/launcher/robot_description.h"
#include "sim/launcher/run_outcome.h"
#include "sim/report/run_picture.h"
#include "sim/report/run_summary.h"
#include "sim/run/run_status.h"
#include "sim/run/sim_config.h"
#include "sim/world/robot_choice.h"

namespace sim {

namespace {

void say(const SessionIo& io, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(io.err_fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// The last steps of every run, also of one cut short: the summary file, then the status line.
int finish(RunSummary summary, const std::string& summary_path, const SessionIo& io) {
  std::string error;
  if (!summary_path.empty() && !writeSummaryFile(summary, summary_path, &error)) {
    say(io, "maze-sim: " + error + "\n");
  }
  say(io, summaryStatusLine(summary));
  return summary.exit_status;
}

std::string absolute(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const auto abs = std::filesystem::absolute(path, ec);
  return ec ? path : abs.string();
}

struct EarlyEnd {
  int status;
  std::string tag;
  std::string message;
};

int finishEarly(const LaunchOptions& o, const EarlyEnd& end, double wall_seconds,
                int cells_reachable, const SessionIo& io) {
  say(io, "maze-sim: " + end.message + "\n");
  RunSummary s;
  s.seed = o.seed;
  s.io = o.io;
  s.cells_reachable = cells_reachable;
  s.wall_seconds = wall_seconds;
  s.exit_status = end.status;
  s.final_cell = o.start;
  s.target_cell = o.goal;
  s.aborted = end.message;
  s.abort_tag = end.tag;
  return finish(s, o.summary_path, io);
}

std::variant<MazeWalls, EarlyEnd> chooseMaze(const LaunchOptions& o) {
  switch (o.maze_source) {
    case MazeSource::BuiltIn:
      return builtInMazeWalls();
    case MazeSource::Generated:
      return generateMazeWalls(o.generate_width, o.generate_height, o.seed);
    case MazeSource::File:
      break;
  }
  auto loaded = loadMazeWalls(o.maze_path);
  if (auto* err = std::get_if<MazeLoadError>(&loaded)) {
    std::string where = o.maze_path;
    if (err->line > 0) where += ":" + std::to_string(err->line);
    if (err->column > 0) where += ":" + std::to_string(err->column);
    // The reader's message names the file and the place again; say them once.
    std::string why = err->message;
    const auto drop = [&why](const std::string& prefix) {
      if (why.rfind(prefix, 0) == 0) why.erase(0, prefix.size());
    };
    drop(o.maze_path + ": ");
    if (err->line > 0 && err->column > 0) {
      drop("line " + std::to_string(err->line) + ", column " + std::to_string(err->column) + ": ");
    }
    return EarlyEnd{kExitMalformedMaze, "malformed_maze",
                    "malformed maze file " + where + ": " + why};
  }
  MazeWalls maze = std::get<MazeWalls>(std::move(loaded));
  if (maze.width < 1 || maze.height < 1 || maze.width > kMaxMazeSide ||
      maze.height > kMaxMazeSide) {
    return EarlyEnd{kExitMalformedMaze, "malformed_maze",
                    "maze file " + o.maze_path + " holds a " + std::to_string(maze.width) + " x " +
                        std::to_string(maze.height) + " maze; at most " +
                        std::to_string(kMaxMazeSide) + " x " + std::to_string(kMaxMazeSide) +
                        " is simulated"};
  }
  return maze;
}

std::optional<EarlyEnd> prepareKit(const KitDirectory& kit, const LaunchOptions& o,
                                   const RunConfig& config) {
  std::string error;
  const bool ok =
      (o.hdt_path.empty()
           ? kit.writeDescription(robotDescription(o.io, o.robot, o.corrected_drive), &error)
           : kit.copyDescription(o.hdt_path, &error)) &&
      kit.writeUsbSearch(usbSearchLine(config.io_board_name, config.io_board_path), &error) &&
      writeRunConfig(config, kit.configPath(), &error);
  if (!ok) return EarlyEnd{kExitInternal, "internal_fault", error};
  return std::nullopt;
}

void writePicture(const LaunchOptions& o, const MazeWalls& maze, const RunConfig& config,
                  const SessionOutcome& outcome, const RunStatus& status, const SessionIo& io) {
  RunPicture picture;
  picture.maze = maze;
  picture.cell_pitch_mm = simulatedRobot(o.io, o.robot).cell_pitch_mm;
  picture.start = o.start;
  picture.heading = o.heading;
  picture.target = outcome.target_cell;
  std::optional<ProgramFrame> frame = outcome.frame;
  if (!frame) {
    std::vector<GridCell> visited;
    for (int x = 0; x < maze.width; ++x) {
      for (int y = 0; y < maze.height; ++y) {
        if (status.isVisited({x, y})) visited.push_back({x, y});
      }
    }
    frame = ProgramFrame::fromVisited(o.start, o.heading, visited);
  }
  const ProgramReport report = parseProgramReport(outcome.output);
  if (frame && report.walls.complete)
    picture.recorded_walls = recordedWallsInTrueFrame(report.walls, *frame);
  if (!config.trace_path.empty()) readPathsFromTrace(config.trace_path, picture);

  // The picture writer.
  std::string error;
  if (!writeRunPicture(picture, o.svg_path, &error)) say(io, "maze-sim: " + error + "\n");
}

}  // namespace

int finishUsageError(const std::string& message, const std::string& summary_path,
                     const SessionIo& io) {
  LaunchOptions defaults;
  defaults.summary_path = summary_path;
  return finishEarly(defaults, EarlyEnd{kExitUsage, "usage", message}, 0, 0, io);
}

int runMazeSim(const LaunchOptions& o, const std::string& program_path, const SessionIo& io) {
  const auto started = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  };

  auto chosen = chooseMaze(o);
  if (auto* end = std::get_if<EarlyEnd>(&chosen)) return finishEarly(o, *end, elapsed(), 0, io);
  const MazeWalls maze = std::get<MazeWalls>(std::move(chosen));
  if (const std::string wrong = checkAgainstMaze(o, maze); !wrong.empty()) {
    return finishEarly(o, EarlyEnd{kExitUsage, "usage", wrong}, elapsed(), 0, io);
  }
  const int reachable = reachableCellCount(maze, o.start);

  std::string error;
  auto kit = KitDirectory::create(&error);
  if (!kit)
    return finishEarly(o, EarlyEnd{kExitInternal, "internal_fault", error}, elapsed(), reachable,
                       io);

  RunConfig config;
  config.maze = maze;
  config.start = o.start;
  config.heading = o.heading;
  config.io_version = o.io;
  config.robot = o.robot;
  config.seed = o.seed;
  // The picture needs the paths, so a run with a picture always keeps a trace.
  config.trace_path = !o.trace_path.empty() ? absolute(o.trace_path)
                      : !o.svg_path.empty() ? kit->scratchTracePath()
                                            : std::string();
  config.max_sim_seconds = o.max_sim_seconds;
  config.paced_factor = o.paced;
  config.faults = o.faults;
  config.io_board_name = kSimBoardName;
  config.io_board_path = kSimBoardPath;
  config.signal_number = o.signal_number;
  config.signal_at_seconds = o.signal_at_seconds;
  if (auto end = prepareKit(*kit, o, config)) return finishEarly(o, *end, elapsed(), reachable, io);

  auto status_map = RunStatusMap::create(kit->statusPath(), o.start, &error);
  if (!status_map)
    return finishEarly(o, EarlyEnd{kExitInternal, "internal_fault", error}, elapsed(), reachable,
                       io);
  RunStatus& status = status_map->status();

  SessionOptions session;
  session.child.program = program_path;
  session.child.env = {{"ROBOT_KIT_DIR", kit->root()},
                       {kConfigEnvVar, kit->configPath()},
                       {kStatusEnvVar, kit->statusPath()}};
  session.input = o.target ? InputMode::Target : o.goal ? InputMode::Goal : InputMode::PassThrough;
  if (o.target) session.target = *o.target;
  if (o.goal) session.goal = *o.goal;
  session.start = o.start;
  session.heading = o.heading;
  session.watchdog_seconds = o.watchdog_seconds;
  session.max_sim_seconds = o.max_sim_seconds;

  const SessionOutcome outcome = runProgramSession(session, status, io);
  const int exit_status = exitStatusFor(outcome, static_cast<AbortCode>(status.abort_code.load()));
  RunSummary summary = summarize(outcome, status, exit_status);
  summary.seed = o.seed;
  summary.io = o.io;
  summary.cells_reachable = reachable;
  if (o.goal) summary.target_cell = *o.goal, summary.target_reached = summary.final_cell == *o.goal;

  if (!o.svg_path.empty()) writePicture(o, maze, config, outcome, status, io);
  summary.wall_seconds = elapsed();
  return finish(summary, o.summary_path, io);
}

}  // namespace sim
