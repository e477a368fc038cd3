// The emulated devices' own threads (the world's and, on the IO-board robot, the board's
// pseudo-terminal) block every signal, the tick's SIGALRM and the stop signals among them, so
// no handler of the program ever runs on them and none waits there for the world it holds.
#include <dirent.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>

#include "tests/hil/robot_binary_job.h"

namespace hil_test {
namespace {

// Each thread's name and blocked signals, from /proc.
std::map<std::string, uint64_t> blockedByThread(long pid) {
  std::map<std::string, uint64_t> blocked;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return blocked;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string task = tasks + "/" + entry->d_name;
    std::string name = readFile(task + "/comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    std::istringstream status(readFile(task + "/status"));
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("SigBlk:", 0) == 0) blocked[name] = std::stoull(line.substr(7), nullptr, 16);
    }
  }
  closedir(dir);
  return blocked;
}

TEST(RobotBinaryLibraryThreads, BlockEverySignalTheProgramHandles) {
  RobotBinaryJob job(robotProgram(),
                     {"--maze", e2eData("open-2x2.txt"), "--target", "2,1", "--io", "7"},
                     "threads");
  ASSERT_TRUE(job.waitUntilSwitchedOn(60));
  std::map<std::string, uint64_t> threads;
  // The board's thread names itself at its first look at the board.
  for (int tries = 0; tries < 200 && !threads.count("hil-board"); ++tries) {
    usleep(10'000);
    threads = blockedByThread(job.robotPid());
  }
  for (const char* ours : {"hil-world", "hil-board"}) {
    ASSERT_TRUE(threads.count(ours)) << "no thread " << ours;
    for (int sig :
         {SIGALRM, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGSEGV, SIGABRT}) {
      // qemu-user never blocks SIGSEGV in its own thread, which is what /proc shows there; the
      // program's mask for the thread is qemu's own business.
      if (sig == SIGSEGV && underEmulation() != nullptr) continue;
      EXPECT_NE(threads[ours] & (uint64_t{1} << (sig - 1)), 0u) << ours << " takes signal " << sig;
    }
  }
  job.signalRobot(SIGINT);
  EXPECT_EQ(job.finish(60).exit_status, 128 + SIGINT);
}

}  // namespace
}  // namespace hil_test
