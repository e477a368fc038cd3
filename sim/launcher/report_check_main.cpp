// report-check OUTPUT MAZE-SIM-ARGUMENTS...: whether the program output that maze-sim printed
// for those arguments holds the true walls. Prints "yes", or "no" and what differs; exits 0
// when it holds, 1 when not, 2 when it cannot tell (usage, an unreadable maze or output).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim/launcher/launcher_options.h"
#include "sim/report/report_walls.h"
#include "sim/world/builtin_maze.h"
#include "sim/world/maze_files.h"
#include "sim/world/maze_generator.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: report-check OUTPUT MAZE-SIM-ARGUMENTS...\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "report-check: cannot read %s\n", argv[1]);
    return 2;
  }
  const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  // The same reading of the command line as maze-sim's own.
  std::vector<const char*> args{"maze-sim"};
  for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
  const sim::Expected<sim::CommandLine> parsed =
      sim::parseCommandLine(static_cast<int>(args.size()), args.data());
  if (!parsed || parsed->help) {
    std::fprintf(stderr, "report-check: %s\n",
                 parsed ? parsed->help->c_str() : parsed.message().c_str());
    return 2;
  }
  const sim::LaunchOptions& o = parsed->options;
  sim::Expected<sim::Maze> maze = sim::builtinMaze();
  if (o.maze_source == sim::MazeSource::File) {
    maze = sim::readMazeFile(o.maze_path);
    if (!maze) {
      std::fprintf(stderr, "report-check: cannot read the maze %s\n", o.maze_path.c_str());
      return 2;
    }
  } else if (o.maze_source == sim::MazeSource::Generated) {
    maze = sim::generateMaze(o.generate_width, o.generate_height, o.run.seed);
  }
  if (!maze) {
    std::fprintf(stderr, "report-check: %s\n", maze.message().c_str());
    return 2;
  }
  const sim::WallCheck check = sim::checkReportWalls(*maze, o.run.start, o.run.heading, output);
  if (check.ok) {
    std::puts("yes");
    return 0;
  }
  std::printf("no: %s\n", check.why.c_str());
  return 1;
}
