// Simulated seconds per wall-clock second for the whole job (exploration and route) on
// contest mazes, with the simulated robot process's peak memory. One run at a time, so the
// job has one core to itself.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "contest_mazes.h"

namespace {

struct Job {
  const char* maze;
  const char* goal;
};

// Runs maze-sim once; false when it could not start or its summary is missing.
bool runJob(const Job& job, nlohmann::json& summary, long& peak_kb) {
  std::string summary_path = (std::filesystem::temp_directory_path() / "bench-sim-XXXXXX").string();
  const int fd = mkstemp(summary_path.data());
  if (fd < 0) return false;
  close(fd);
  const std::string maze = contest_mazes::file(job.maze);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, STDOUT_FILENO);
    dup2(null_fd, STDERR_FILENO);
    execl(MAZE_SIM_PATH, MAZE_SIM_PATH, "--maze", maze.c_str(), "--goal", job.goal, "--summary",
          summary_path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return false;
  // The launcher waits for the program, so the children's figure covers the program too.
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  peak_kb = std::max(usage.ru_maxrss, children.ru_maxrss);
  std::ifstream in(summary_path);
  const bool ok = static_cast<bool>(in) &&
                  (summary = nlohmann::json::parse(in, nullptr, false), !summary.is_discarded());
  std::remove(summary_path.c_str());
  return ok;
}

void wholeJob(benchmark::State& state, Job job) {
  double sim_s = 0, wall_s = 0;
  long peak_kb = 0;
  bool complete = true;
  if (const std::string why = contest_mazes::absent(contest_mazes::file(job.maze)); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  for (auto _ : state) {
    nlohmann::json summary;
    const auto t0 = std::chrono::steady_clock::now();
    if (!runJob(job, summary, peak_kb)) {
      state.SkipWithError("maze-sim did not run or wrote no summary");
      return;
    }
    wall_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    sim_s += summary.value("sim_seconds", 0.0);
    complete = complete && summary.value("target_reached", false) &&
               summary.value("cells_visited", 0) == summary.value("cells_reachable", -1);
  }
  state.counters["sim_s_per_wall_s"] = sim_s / wall_s;
  state.counters["sim_s"] = sim_s / static_cast<double>(state.iterations());
  state.counters["peak_rss_MiB"] = static_cast<double>(peak_kb) / 1024.0;
  state.counters["complete"] = complete ? 1 : 0;
}

BENCHMARK_CAPTURE(wholeJob, japan2015_ef_16x16, Job{"japan2015-ef.txt", "7,7"})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(wholeJob, japan2021hef_32x32, Job{"japan2021hef.txt", "15,15"})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
