/*
 * Builds a corridor robot for the benchmarks and runs jobs in forked children that hand their
 * result back through a pipe. The members are made in declaration order: the kit first, whose path
 * goes into the environment, then the world, then the machine built over it. The constructor body
 * then installs the machine for the process, and the destructor uninstalls it before any member is
 * destroyed.
 */
#include "bench/control/bench_robot.h"

#include <fcntl.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "sim/launcher/robot_description.h"
#include "sim/world/maze.h"
#include "sim/world/robot_choice.h"

namespace bench {

namespace {

sim::KitDirectory makeKit() {
  sim::Expected<sim::KitDirectory> kit = sim::KitDirectory::create();
  if (!kit) throw std::runtime_error("bench robot kit: " + kit.message());
  if (const auto written = kit->writeDescription(sim::robotDescription(sim::builtinRobot("ideal")));
      !written) {
    throw std::runtime_error("bench robot kit: " + written.message());
  }
  // Read by the robot layer at its first description lookup.
  setenv("ROBOT_KIT_DIR", kit->root().c_str(), 1);
  return std::move(*kit);
}

sim::MachineConfig machineConfig(sim::Vl53l0xParams tof) {
  sim::MachineConfig config;
  config.wiring = sim::Wiring::DirectWired;
  tof.noise_sd_mm = 0.0;
  config.tof = tof;
  return config;
}

}  // namespace

CorridorRobot::CorridorRobot(int length_cells, sim::Vl53l0xParams tof)
    : kit_(makeKit()),
      world_(sim::Maze(1, length_cells), sim::builtinRobot("ideal"),
             sim::StartPose{{0, 0}, sim::Side::North}, 1),
      machine_(world_, machineConfig(tof)) {
  sim::installMachine(&machine_);
}

CorridorRobot::~CorridorRobot() {
  sim::installMachine(nullptr);
}

namespace detail {

bool forkAndCollect(void* out, size_t size, void (*job)(void* context, void* result),
                    void* context) {
  // Empties the stdio buffers first, or the child would inherit pending output and flush it a
  // second time.
  std::fflush(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    close(fds[0]);
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, STDOUT_FILENO);
    dup2(null_fd, STDERR_FILENO);
    job(context, out);
    const auto* bytes = static_cast<const char*>(out);
    for (size_t done = 0; done < size;) {
      const ssize_t n = write(fds[1], bytes + done, size - done);
      if (n <= 0) _exit(1);
      done += static_cast<size_t>(n);
    }
    std::fflush(nullptr);
    // Leaves without the exit hooks and static destructors inherited from the parent, hence the
    // flush by hand.
    _exit(0);
  }
  // While the parent held this write end, a child that died early would never give end of file.
  close(fds[1]);
  auto* bytes = static_cast<char*>(out);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fds[0], bytes + got, size - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A full result counts only if the child also exited with 0.
  return got == size && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace detail

}  // namespace bench
