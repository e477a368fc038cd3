// The emulated devices' library serves the robot binary alone. Preloaded into any other
// process (as LD_PRELOAD would carry it into the shell popen starts, and on into usbSearch),
// it does nothing: the process meets the system's own devices and runs as without it, even
// with the robot's whole environment set. Named the robot binary, the same process is served:
// without a run configuration it then stops with the library's message.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/hil/hil_env.h"
#include "sim/run/run_status.h"
#include "sim/run/sim_config.h"
#include "tests/hil/robot_binary_job.h"

extern char** environ;

namespace hil_test {
namespace {

struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

// The bystander with `env` added to this process's environment.
Ran runBystander(const std::vector<std::string>& env) {
  const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  const std::string out = testing::TempDir() + "/" + name + ".out";
  const std::string err = testing::TempDir() + "/" + name + ".err";
  std::vector<std::string> strings;
  for (char** e = environ; *e != nullptr; ++e) strings.emplace_back(*e);
  strings.insert(strings.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (std::string& s : strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string program = BYSTANDER_PATH;
  char* argv[] = {program.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  Ran ran;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  ran.out = readFile(out);
  ran.err = readFile(err);
  return ran;
}

std::string recordPath() {
  return testing::TempDir() + "/" + testing::UnitTest::GetInstance()->current_test_info()->name() +
         ".lines.csv";
}

std::vector<std::string> robotEnvironment(const std::string& program) {
  const std::string dir = testing::TempDir();
  return {"LD_PRELOAD=" + std::string(HIL_LIBRARY_PATH),
          std::string(sim::hil::kProgramEnvVar) + "=" + program,
          std::string(sim::kConfigEnvVar) + "=" + dir + "/no-such-run.json",
          std::string(sim::kStatusEnvVar) + "=" + dir + "/no-such-status.bin",
          std::string(sim::hil::kLineRecordEnvVar) + "=" + recordPath()};
}

TEST(RobotBinaryLibrary, LeavesAProcessThatIsNotTheRobotBinaryToTheSystem) {
  const Ran alone = runBystander({});
  ASSERT_EQ(alone.status, 0) << alone.err;
  const std::string record = recordPath();
  std::filesystem::remove(record);
  const Ran preloaded = runBystander(robotEnvironment(robotProgram()));
  EXPECT_EQ(preloaded.status, 0) << preloaded.err;
  EXPECT_EQ(preloaded.out, alone.out);
  EXPECT_FALSE(std::filesystem::exists(record)) << "the library started a robot";
}

TEST(RobotBinaryLibrary, ServesTheProcessItIsToldIsTheRobotBinary) {
  const Ran served = runBystander(robotEnvironment(BYSTANDER_PATH));
  EXPECT_EQ(served.status, 70) << served.out;
  EXPECT_NE(served.err.find("the simulated robot cannot start"), std::string::npos) << served.err;
  EXPECT_EQ(served.out, "");
}

}  // namespace
}  // namespace hil_test
